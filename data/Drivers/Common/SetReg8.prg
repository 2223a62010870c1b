%- Writes a whole 8-bit register: (register, value as a number, value as the C source writes it).
  setReg8(%1, %3);
