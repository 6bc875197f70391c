import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render } from '@testing-library/react';
import { cleanHtml, plainText, SafeHtml } from '../../src/frame/safeHtml';

const SITE = 'https://lessons.kelmtest.ac.in';

describe('the safe renderer', () => {
  it.each([
    ['<p>a<script>alert(1)</script>b</p>', '<p>ab</p>'],
    ['<img src="data:image/png;base64,AAAA" alt="x">', ''],
    ['<a href="javascript:alert(1)">go</a>', 'go'],
    ['<a href="JaVaScRiPt:alert(1)">go</a>', 'go'],
    ['<a href="https://elsewhere.example/p" onclick="x()" target="_blank">out</a>', '<a href="https://elsewhere.example/p">out</a>'],
    ['<a href="/lesson/a/">in</a>', `<a href="${SITE}/lesson/a/">in</a>`],
    ['<a href="mailto:t@example.org">mail</a>', '<a href="mailto:t@example.org">mail</a>'],
    ['<h1 class="big" style="color:red">Title</h1>', '<h2>Title</h2>'],
    ['<img src="/pic.png" alt="p" onerror="x()">', `<img src="${SITE}/pic.png" alt="p" loading="lazy">`],
    ['<img src="http://other.example/pic.png">', ''],
    ['<img src="https://cdn.example/pic.png" width="9">', '<img src="https://cdn.example/pic.png" loading="lazy">'],
    ['<td colspan="2" rowspan="3" align="left">c</td>', 'c'],
    ['<table><tbody><tr><td colspan="2" align="l">c</td></tr></tbody></table>', '<table><tbody><tr><td colspan="2">c</td></tr></tbody></table>'],
    ['<iframe src="https://x.example"></iframe><p>after</p>', '<p>after</p>'],
    ['<form action="/x"><input name="q"><button>Send</button></form>', 'Send'],
    ['<svg><a xlink:href="javascript:x()">s</a></svg>', ''],
    ['<font color="red">plain</font>', 'plain'],
    ['<div><style>p{}</style><span data-x="1" id="s">t</span></div>', '<div><span>t</span></div>'],
    ['<math><mi><a href="javascript:x">m</a></mi></math>', ''],
  ])('%s', (html, out) => {
    expect(cleanHtml(html, SITE)).toBe(out);
  });

  it('decodes character references of plain texts and keeps them text', () => {
    expect(plainText('Fish &amp; chips &lt;b&gt; <i>x</i>')).toBe('Fish & chips <b> <i>x</i>');
  });

  it('hands a clicked link to the caller instead of following it', () => {
    const onLink = vi.fn();
    const { getByText } = render(<SafeHtml html='<p><a href="/course/x/">course</a></p>' site={SITE} onLink={onLink} />);
    fireEvent.click(getByText('course'));
    expect(onLink).toHaveBeenCalledWith(`${SITE}/course/x/`);
  });
});
