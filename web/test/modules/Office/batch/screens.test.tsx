import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { TimetablePage } from '../../../../src/modules/Office';
import { lookAs } from '../../../../src/modules/Office/sample/sample';
import { freshSample } from '../model/fixture';

beforeEach(freshSample);
afterEach(cleanup);

const open = (place: string) => render(<TimetablePage place={place} unit="tavrel" unitShort="Tavrel" go={() => {}} />);
const button = (name: string) => screen.getAllByRole('button').find((b) => b.textContent?.trim() === name)!;

describe('My batch on the sample server', () => {
  it('shows what needs the coordinator and renumbers rounds in the dialog', async () => {
    lookAs('coord');
    open('tt-batch');
    await waitFor(() => expect(document.querySelector('[data-section="list"] .ob-body')).not.toBeNull(), { timeout: 10_000 });
    expect(screen.getByText('Needs you')).toBeTruthy();
    expect(screen.getByText('Waiting for DUGC')).toBeTruthy();
    // The rounds section starts folded; its dialog starts with one review round.
    expect(document.querySelector('[data-section="rounds"] .ob-body')).toBeNull();
    fireEvent.click(document.querySelector('[data-section="rounds"] .ob-head')!);
    fireEvent.click(button('Set the rounds'));
    fireEvent.click(button('Add the final jury'));
    fireEvent.click(button('Add a review round'));
    fireEvent.click(button('Add a review round'));
    const legends = () => [...document.querySelectorAll('[data-rounds-dialog] legend')].map((l) => l.textContent);
    expect(legends()).toEqual(['Review round 1', 'Review round 2', 'Review round 3', 'Final jury']);
    fireEvent.click(document.querySelectorAll<HTMLButtonElement>('[data-round="2"] button')[0]!);
    expect(legends()).toEqual(['Review round 1', 'Review round 2', 'Final jury']);
    expect(button('Save').hasAttribute('disabled')).toBe(true);
  });
});

describe('Committees on the sample server', () => {
  it('reads the series for a teacher and lets the office add one, first as a discipline meeting', async () => {
    lookAs('head');
    open('tt-committees');
    await waitFor(() => expect(document.querySelector('[data-series="s1"]')).not.toBeNull(), { timeout: 10_000 });
    expect(screen.queryByText('Add a series')).toBeNull();
    expect(screen.getByText('The next meeting is number 41.')).toBeTruthy();
    cleanup();
    lookAs('office');
    open('tt-committees');
    await waitFor(() => expect(screen.getByText('Add a series')).toBeTruthy(), { timeout: 10_000 });
    fireEvent.click(button('Add a series'));
    expect((document.querySelector('[data-series-dialog] select') as HTMLSelectElement).value).toBe('discipline');
    const next = document.querySelector('[data-field="nextOwn"]');
    expect(next).toBeNull();
    fireEvent.change(document.querySelector('[data-series-dialog] select')!, { target: { value: 'dfm' } });
    expect(screen.getByText(/there is nothing to choose/)).toBeTruthy();
    fireEvent.change(document.querySelector('[data-series-dialog] select')!, { target: { value: 'dpgc' } });
    const own = document.querySelector<HTMLInputElement>('[data-field="nextOwn"]')!;
    fireEvent.change(own, { target: { value: '1x9' } });
    expect(own.value).toBe('19');
  });
});
