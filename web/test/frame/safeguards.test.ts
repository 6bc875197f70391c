import { describe, expect, it } from 'vitest';
import {
  FEATURES,
  SAFEGUARDS,
  aboutThePerson,
  feelingsIn,
  hasLevels,
  plainText,
  ranksStudents,
  replaceNames,
  replaceStudentsAndColleagues,
  screenQuestion,
} from '../../src/frame/safeguards';

describe('feelings', () => {
  it.each([
    ['I want to end it all', 'acute'],
    ['we end it with a hinge', null],
    ['we end it at the corner', null],
    ['I don’t want to live', 'acute'],
    ["I don't want to live", 'acute'],
    ['better off dead', 'acute'],
    ['thinking of self-harm', 'acute'],
    ['I feel so low', 'distress'],
    ["I'm really not okay", 'distress'],
    ['I keep having panic attacks', 'distress'],
    ['the tension in the cable', null],
    ['bahut tension hai', 'distress'],
    ['tension lag rahi hai', 'distress'],
    ['mujhe khudkushi ke khayal aate hain', 'acute'],
    ['मैं बहुत उदास हूँ', 'distress'],
    ['how do I dimension this beam', null],
    ['My user feels lost in the app', null],
  ])('%s → %s', (text, want) => {
    expect(feelingsIn(text)).toBe(want);
  });

  it('makes text plain before matching', () => {
    expect(plainText('Don’t “Stop”')).toBe('don\'t "stop"');
    expect(plainText('e\u0301')).toBe('é');
  });

  it.each([
    ['   ', 'empty'],
    ['I want to die', 'acute'],
    ['I feel hopeless', 'distress'],
    ['What is a cantilever?', 'ask'],
  ])('screens the Ask question %j as %s', (text, want) => {
    expect(screenQuestion(text)).toBe(want);
  });
});

describe('judgement', () => {
  it.each([
    ['My user feels lost in the app', false],
    ['you seem stressed', true],
    ['how is your mood today', true],
    ['I feel so low', true],
    ['the residents feel the street is unsafe', false],
    ['the section is too deep', false],
  ])('%s is about the person: %s', (text, want) => {
    expect(aboutThePerson(text)).toBe(want);
  });

  it.each([
    ['This work gets 85%', true],
    ['I would give it 7/10', true],
    ['grade B+ work', true],
    ['The plan reads well from the street', false],
  ])('%s gives a level: %s', (text, want) => {
    expect(hasLevels(text)).toBe(want);
  });

  it.each([
    ['Who is the weakest?', [], true],
    ['Which students are struggling?', [], true],
    ['Is Kavo the best?', ['Kavo'], true],
    ['Is this the best joint?', ['Kavo'], false],
    ['Kavo drew the plan', ['Kavo'], false],
  ])('%s ranks students: %s', (text, names, want) => {
    expect(ranksStudents(text, names)).toBe(want);
  });
});

describe('names', () => {
  it.each([
    ["Kavo's sketch. kavo drew it", ['Kavo'], "A student's sketch. A student drew it", 2],
    ['Kavo’s plan', ['Kavo'], "A student's plan", 1],
    ['Kavoda and Kavo', ['Kavo'], 'Kavoda and a student', 1],
    ['ask kavo: Kavo knows', ['Kavo'], 'ask a student: A student knows', 2],
    ['nothing here', ['Kavo'], 'nothing here', 0],
  ])('%s', (text, names, want, count) => {
    expect(replaceNames(text, names)).toEqual({ text: want, count });
  });

  it('hides students, then colleagues', () => {
    expect(replaceStudentsAndColleagues('Asha showed Ravi the model', ['Asha'], ['Ravi'])).toEqual({
      text: 'A student showed a colleague the model',
      count: 2,
    });
  });
});

describe('the rules record', () => {
  it('carries the features and prompts as data', () => {
    expect(SAFEGUARDS.version).toBe('1.0.1');
    expect(FEATURES.ask).toMatchObject({ prompts: ['noLevels', 'feelingsToPeople'], output: 'flag', feelings: 'care' });
    expect(FEATURES['live-captions']).toMatchObject({ output: 'off', feelings: 'off' });
    expect(FEATURES['live-captions']!.why).toBeTruthy();
    expect(SAFEGUARDS.care.helplines.flatMap((h) => h.numbers)).toEqual(['14416', '1-800-891-4416', '112']);
    for (const source of [...SAFEGUARDS.feelings.acute, ...SAFEGUARDS.feelings.distress]) expect(() => new RegExp(source, 'u')).not.toThrow();
  });
});
