[Types]
TypeSpecCount=1
[Type]
Type=TEnumSpec
Name=typeTallyMode
Items=2
Line=count up
Line=count down
[_end_]
