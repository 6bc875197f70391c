import { describe, expect, it } from 'vitest';
import { isClassCode, isOlderCode, joinCode, readJoin } from '../../../src/frame/bar/codes';

describe('class codes', () => {
  it.each([
    ['ZEV-7A3D', true],
    ['A-1BCD', true],
    ['ABCD-123Z', true],
    ['ABCDE-1234', false], // five before the dash
    ['1BC-7A3D', false], // must begin with a capital
    ['ABC-DEFG', false], // no digit: an older code
    ['zev-7a3d', false], // capitals only
    ['ZEV-7A3', false],
  ])('%s is a class code: %s', (words, yes) => {
    expect(isClassCode(words)).toBe(yes);
  });

  it.each([
    ['ABC-DEFG', true],
    ['A1C-DEFG', false],
    ['ABC-DEF1', false],
  ])('%s is an older code: %s', (words, yes) => {
    expect(isOlderCode(words)).toBe(yes);
  });

  it.each([
    ['ibd7k3q', 'IBD-7K3Q'],
    ['zev-7a3d', 'ZEV-7A3D'],
    [' Zev7A3D ', 'ZEV-7A3D'],
    ['a1bcd', 'A-1BCD'],
    ['hello', null],
    ['abcdefg', null], // no digit
    ['abcdefghi', null], // too long
  ])('after /join, %s reads as %s', (typed, code) => {
    expect(joinCode(typed)).toBe(code);
  });

  it.each<[string, ReturnType<typeof readJoin>]>([
    ['/join ibd7k3q', { kind: 'code', code: 'IBD-7K3Q' }],
    ['/JOIN-class zev-7a3d', { kind: 'code', code: 'ZEV-7A3D' }],
    ['/join', { kind: 'alone' }],
    ['/join  ', { kind: 'alone' }],
    ['/join hello', { kind: 'notCode', typed: 'hello' }],
    ['/joined ZEV-7A3D', { kind: 'none' }],
    ['ZEV-7A3D', { kind: 'none' }],
  ])('reads %j', (words, read) => {
    expect(readJoin(words)).toEqual(read);
  });
});
