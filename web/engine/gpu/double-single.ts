// Double-single numbers: a 64-bit float carried as two 32-bit floats, the
// form in which GPU shaders without a 64-bit type hold the system's values.
// hi is the value rounded to 32 bits, lo the rounded remainder, so hi + lo
// keeps about 48 bits of the mantissa.

/** 2·n 32-bit floats: hi then lo for each value. */
export function packDoubleSingle(values: ArrayLike<number>): Float32Array {
  const packed = new Float32Array(2 * values.length);
  for (let i = 0; i < values.length; i++) {
    const x = values[i] as number;
    const hi = Math.fround(x);
    packed[2 * i] = hi;
    // Infinite values have no remainder; x - hi would be NaN.
    packed[2 * i + 1] = Number.isFinite(hi) ? Math.fround(x - hi) : 0;
  }
  return packed;
}

/** The first n pairs summed in 64 bits. */
export function unpackDoubleSingle(packed: Float32Array, n: number): Float64Array {
  if (!Number.isInteger(n) || n < 0 || 2 * n > packed.length) {
    throw new RangeError(`Cannot unpack ${n} double-single values from ${packed.length} floats`);
  }
  const values = new Float64Array(n);
  for (let i = 0; i < n; i++) values[i] = (packed[2 * i] as number) + (packed[2 * i + 1] as number);
  return values;
}
