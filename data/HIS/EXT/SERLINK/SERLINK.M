[Methods]
MethodCount=2
[Method]
Type=TMthdItem
Name=SendByte
Symbol=SendByte
Hint=Sends one byte over the link
DefaultValue=Yes
[Method]
Type=TMthdItem
Name=RecvByte
Symbol=RecvByte
Hint=Returns the last byte received
DefaultValue=Yes
[EndOfMethod]
[Declarations]
void %'ModuleName'%.SendByte(byte Value);
;###HINT Sends one byte over the link
byte %'ModuleName'%.RecvByte(void);
;###HINT Returns the last byte received
[EndOfMethod]

[_end_]
