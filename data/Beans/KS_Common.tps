[Types]
TypeSpecCount=15
[Type]
Type=TEnumSpec
Name=typeMethod
Items=2
Line=yes
Line=no
[Type]
Type=TBoolSpec
Name=typeYesNo
Items=2
Line=yes
Line=no
[Type]
Type=TBoolSpec
Name=typeEnaDis
Items=2
Line=Enabled
Line=Disabled
[Type]
Type=TBoolSpec
Name=typeKS_USEDPERIPHERY
Items=2
Line=used
Line=not used
[Type]
Type=TEnumSpec
Name=typeKS_REGISTERBITVAL
Items=3
Line=0
Line=1
Line=?
[Type]
Type=TEnumSpec
Name=typeAvrOptimize
Items=4
Line=-Os
Line=-O2
Line=-O1
Line=-O0
Hints=4
Line=Smallest code
Line=Fast code, moderate size
Line=Light optimisation
Line=No optimisation, easiest to debug
[Type]
Type=TEnumSpec
Name=typeAvrRef
Items=3
Line=AVCC
Line=Internal 1.1 V
Line=AREF pin
Hints=3
Line=The analog supply voltage, with a capacitor on the AREF pin
Line=The internal band-gap reference
Line=An external voltage on the AREF pin
Defines=3
Line=1
Line=3
Line=0
[Type]
Type=TEnumSpec
Name=typeAvrResolution
Items=6
Line=automatic
Line=8 bits
Line=10 bits
Line=12 bits
Line=14 bits
Line=16 bits
[Type]
Type=TEnumSpec
Name=typeAvrPull
Items=6
Line=no pull resistor
Line=pull up
Line=pull down
Line=pull up or no pull
Line=pull down or no pull
Line=automatic
[Type]
Type=TEnumSpec
Name=typeAvrDirection
Items=3
Line=input
Line=output
Line=input/output
[Type]
Type=TEnumSpec
Name=typeAvrEdge
Items=6
Line=automatic
Line=rising edge
Line=falling edge
Line=both edges
Line=high level
Line=low level
[Type]
Type=TEnumSpec
Name=typeAvrStopBits
Items=3
Line=1
Line=1.5
Line=2
[Type]
Type=TEnumSpec
Name=typeAvrWordWidth
Items=6
Line=4 bits
Line=5 bits
Line=6 bits
Line=7 bits
Line=8 bits
Line=9 bits
[Type]
Type=TEnumSpec
Name=typeAvrParity
Items=5
Line=none
Line=odd
Line=even
Line=odd in software
Line=even in software
[Type]
Type=TEnumSpec
Name=typeAvrWatchdogAction
Items=3
Line=reset the CPU
Line=non-maskable interrupt
Line=output to a pin
[_end_]
