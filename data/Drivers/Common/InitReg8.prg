%- Clears some bits of an 8-bit register and sets others in one write: (register, bits written
%- 0, bits written 1, the bits to clear as the C source writes them, the bits to set as the C
%- source writes them). The two numbers hold no bit in common: a bit cleared and set again is
%- one written 1.
  clrSetReg8Bits(%1, %4, %5);
