import { describe, expect, it } from 'vitest';
import { packDoubleSingle, unpackDoubleSingle } from './double-single';

describe('packDoubleSingle / unpackDoubleSingle', () => {
  it.each([
    ['zero', 0],
    ['one', 1],
    ['a third', 1 / 3],
    ['pi', Math.PI],
    ['a large negative conductance sum', -123456.78901234567],
    ['a small film term', 1.2345678901234567e-20],
    ['a huge value within f32 range', 3.0e38],
  ])('carries %s as hi = f32(x), lo = f32(x - hi), within 2^-48', (_name, x) => {
    const packed = packDoubleSingle([x]);
    expect(packed).toHaveLength(2);
    expect(packed[0]).toBe(Math.fround(x));
    expect(packed[1]).toBe(Math.fround(x - Math.fround(x)));
    const back = unpackDoubleSingle(packed, 1)[0] as number;
    expect(back).toBe((packed[0] as number) + (packed[1] as number));
    expect(Math.abs(back - x)).toBeLessThanOrEqual(Math.abs(x) * 2 ** -48);
  });

  it('lays pairs out as hi, lo, hi, lo and unpacks the first n of them', () => {
    const values = Float64Array.from([1.1, -2.2, 3.3]);
    const packed = packDoubleSingle(values);
    expect(packed).toBeInstanceOf(Float32Array);
    expect(Array.from(packed.filter((_, i) => i % 2 === 0))).toEqual(Array.from(values, Math.fround));
    const two = unpackDoubleSingle(packed, 2);
    expect(two).toBeInstanceOf(Float64Array);
    expect(two).toHaveLength(2);
    expect(Math.abs((two[1] as number) + 2.2)).toBeLessThan(1e-15);
  });

  it('refuses to unpack more values than the pairs hold', () => {
    expect(() => unpackDoubleSingle(new Float32Array(4), 3)).toThrow(RangeError);
    expect(() => unpackDoubleSingle(new Float32Array(4), -1)).toThrow(RangeError);
  });
});
