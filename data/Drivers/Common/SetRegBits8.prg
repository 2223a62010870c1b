%- Clears or sets bits of an 8-bit register: (register, bits to clear, bits to set, the mask as
%- the C source writes it); one of the two masks is zero.
%:RegWriteClearMask=%2
%if RegWriteClearMask = "0"
  setReg8Bits(%1, %4);
%else
  clrReg8Bits(%1, %4);
%endif
