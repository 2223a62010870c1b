%- Writes a whole 16-bit register: (register, value as a number, value as the C source writes it).
  setReg16(%1, %3);
