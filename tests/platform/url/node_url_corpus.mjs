// Builds the URL parser's comparison corpus and answers it with Node's built-in URL (which follows the WHATWG
// URL Standard). Usage: node node_url_corpus.mjs <out.json>. Deterministic: the same corpus on every run.
import { writeFileSync } from 'node:fs';

let seed = 0x6b656c6d;
function rand() {
  seed |= 0; seed = (seed + 0x6d2b79f5) | 0;
  let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (a) => a[Math.floor(rand() * a.length)];

const handPicked = [
  'https://lessons.school.ac.in', 'lessons.school.ac.in', 'https://lessons.school.ac.in:443/', 'HTTPS://Lessons.School.AC.IN',
  'https://lessons.school.ac.in:8443', 'https://lessons.school.ac.in/courses?x=1#top', 'http://192.0.2.7', 'https://[2001:db8::1]/',
  'https://user@host.ac.in', 'https://:pw@host.ac.in', 'https://user:pw@host.ac.in:99/p', 'ftp://host.ac.in/x',
  'http://example.com/foo/../bar', 'http://example.com/./a/./b/../c', 'http://example.com/%2e%2E/x', 'http://example.com/a/.%2e/b',
  'http://0x7f.1/', 'http://127.1/', 'http://0177.0.0.1/', 'http://4294967295/', 'http://4294967296/', 'http://1.2.3.4.5/',
  'http://1.2.3.4./', 'http://1.2.3.09/', 'http://0x/', 'http://09/', 'http://foo.09/', 'http://foo.0x/', 'http://foo.1/',
  'http://[::1]/', 'http://[::]/', 'http://[1:0:0:0:0:0:0:1]/', 'http://[1:0::0:0:1]/', 'http://[::ffff:192.168.0.1]/',
  'http://[0:0:0:0:0:ffff:1.2.3.4]/', 'http://[1::2::3]/', 'http://[1:2:3:4:5:6:7:8:9]/', 'http://[::1.2.3]/', 'http://[::01.2.3.4]/',
  'http://[fe80::1%25eth0]/', 'http://[1:2:3:4:5:6:7::]/', 'http://[::2:3:4:5:6:7:8]/', 'http://[0:0:1:0:0:1:0:0]/',
  'http://bücher.de/', 'http://BÜCHER.de/', 'http://xn--bcher-kva.de/', 'http://例え.テスト/', 'http://ＥＸＡＭＰＬＥ.com/',
  'http://example。com/', 'http://a.b.c.d.e/', 'http://%41.com/', 'http://%zz.com/', 'http://a%2Eb/', 'http://exa mple.com/',
  'http://ex<ample.com/', 'http://ex^ample.com/', 'http://ex|ample.com/', 'http://ex%00ample.com/', 'http://a_b.com/',
  'http://xn--/', 'http://xn--a.com/', 'http://XN--BCHER-KVA.de/', 'http://-a.com/', 'http://a-.com/', 'http://☃.net/',
  'non-special://host/path', 'non-special://HOST/Path', 'non-special:opaque path', 'sc:', 'sc:/', 'sc://', 'sc:///', 'sc://x/',
  'sc://[::1]/', 'sc://a b/', 'sc://%/', 'sc://ü/', 'sc://@/', 'sc://:12/', 'mailto:a@b.c', 'javascript:alert(1)', 'data:,hi there',
  'urn:isbn:0451450523', 'about:blank', 'blob:https://a.b/uuid', 'file:///etc/passwd', 'file://localhost/x', 'file://host/share/x',
  'file:///C:/dir/../..', 'file:c:\\foo\\bar', 'file:/C|/x', 'file://C|/x', 'file:..', 'file:///./y', 'file:?q', 'file:#f',
  'http:\\\\host.com\\a\\b', 'http:/host.com/', 'http:host.com/', 'https:////host.com', ' \t http://a.com/ \n', 'http://a.com/\tb\nc',
  'http://a.com:0/', 'http://a.com:80/', 'https://a.com:443/', 'ws://a.com:80/', 'wss://a.com:443/', 'ftp://a.com:21/',
  'http://a.com:65535/', 'http://a.com:65536/', 'http://a.com:1a/', 'http://a.com:/', 'http://a.com:00080/', 'http://:80/',
  'http://@a.com/', 'http://a:b@c:d@e.com/', 'http://a@b@c.com/', 'http://%40@a.com/', 'http://user name@a.com/',
  'http://a.com/?q=a b&c="d"', "http://a.com/?'x'", "sc://a/?'x'", 'http://a.com/#frag ment"<>`', 'http://a.com/pa th/`{}^|',
  'http://a.com/%', 'http://a.com/%zz', 'http://a.com/?%', 'http://a.com/ü?ü#ü', 'http://a.com/\u0000\u001f\u007f', '',
  '  ', '#', '?', '/', '//', 'a', 'http://', 'http:', 'http:/', 'https://x', 'https://x.', 'https://x..', 'https://.x',
  'http://[', 'http://[]/', 'http://[::1', 'http://a]/', 'http://[a]/', 'http://1.2.3.4:5/', 'http://0.0.0.0/', 'http://0/',
  'http://255.255.255.255/', 'http://256.0.0.0/', 'http://0xffffffff/', 'http://0x100000000/', 'http://1.0x100/', 'http://1.65536/',
  'http://a.com\\b', 'sc://a.com\\b', 'http://a.com/a\\b', 'sc:/a\\b', 'https://lessons.kelmtest.ac.in/.well-known/kelm-box.json',
  'https://münchen.ac.in', 'https://MÜNCHEN.AC.IN/', 'https://ⓜⓤⓝⓒⓗⓔⓝ.de/', 'https://faß.de/', 'https://σόλος.gr/',
  'http://a.com/foo/%2e', 'http://a.com/foo/..', 'http://a.com/foo/.', 'sc://a/..', 'sc:/..', 'sc:a/../b', 'sc:/.//p',
  'web+demo:/.//not-a-host/', 'web+demo:/..//not-a-host/', 'sc:/a/..//b', 'http://a.com/😀', 'http://a.com/?😀', 'http://a.com/#😀',
  // UTS #46 as browsers apply it: symbols kept, deviations kept (non-transitional), joiners and bidi checked.
  'https://%e2%98%83', 'http://%F0%9F%92%A9.la/', 'http://xn--n3h.net/', 'http://faß.de/', 'http://FASS.de/', 'http://xn--zca.com/',
  'http://ς.gr/', 'http://βόλος.gr/', 'http://a\u200db.com/', 'http://a\u200cb.com/', 'http://%e2%80%8d.com/', 'http://\u200d/',
  'http://\u0915\u094d\u200d.com/', 'http://\u0915\u094d\u200c.com/', 'http://\u0628\u200c\u0628.com/', 'http://\u0640\u200c\u0640/',
  'http://\u05d0\u05d1.com/', 'http://\u05d0a.com/', 'http://\u05d0\u05bf/', 'http://\u0627\u0661\u0031.com/',
  'http://\u0661\u06f1.com/', 'http://\u0301a.com/', 'http://\u2100.com/', 'http://ab--c.com/', 'http://\u00ad.com/', 'http://a\u00adb.com/',
];

const relatives = [
  ['a', 'http://host/dir/file'], ['../a', 'http://host/dir/sub/file'], ['/a', 'http://host/dir/file'], ['//other/x', 'http://host/'],
  ['?q', 'http://host/p?old#f'], ['#f', 'http://host/p?q'], ['', 'http://host/p?q#f'], ['http:x', 'http://host/dir/'],
  ['https:x', 'http://host/dir/'], ['\\\\other\\x', 'http://host/'], ['..', 'http://host/a/b/'], ['.', 'http://host/a/b'],
  ['x', 'sc:opaque'], ['#f', 'sc:opaque'], ['x', 'sc://host/a/b'], ['/x', 'sc://host/a/b'], ['../../../x', 'sc://host/a/b'],
  ['C|/x', 'file:///D:/y'], ['/x', 'file:///D:/y'], ['x', 'file:///D:/y'], ['//h/x', 'file:///D:/y'], ['?q', 'file:///p'],
  ['..', 'file:///C:/'], ['file:x', 'file:///dir/'], ['/.well-known/kelm-box.json', 'https://lessons.school.ac.in'],
];

const schemes = ['http', 'https', 'ftp', 'ws', 'wss', 'file', 'sc', 'web+x', 'HTTP', 'Https', 'a1', 'x-y.z'];
const seps = ['://', ':', ':/', ':///', ':\\\\', ':\\/', '://///'];
const users = ['', '', '', 'u@', 'u:p@', ':p@', 'u:@', 'ü:ß@', 'a b@', 'a@b@', '%40@'];
const hosts = ['a.com', 'lessons.school.ac.in', 'LESSONS.School.Ac.In', '127.0.0.1', '0x7f.1', '1.2.3', '300.1.1.1', '[::1]',
  '[2001:db8::1]', '[1:2:3:4:5:6:7:8]', '[::ffff:1.2.3.4]', 'xn--bcher-kva.de', 'bücher.de', '例え.jp', 'a..b', 'a.b.', '', 'a%2eb',
  'a%41b', 'x_y.com', 'a~b.org', 'h!st', '[v1.x]', 'a$b', 'a;b', "a'b", 'a=b', 'a,b', 'a&b', 'a+b', 'a(b)', 'a{b}', 'a*b',
  'ＡＢＣ.com', 'a。b', '0', '0x', '1e1', '09.com', 'foo.09', 'a.0x10', 'localhost', 'LOCALHOST', '%zz'];
const ports = ['', '', '', ':', ':0', ':80', ':443', ':8443', ':65535', ':65536', ':99999999999', ':-1', ':8a', ':0080'];
const paths = ['', '/', '/a', '/a/b/', '/a/../b', '/./x', '/a/%2e%2e/b', '/%2E', '/a b', '/ü', '/a?b', '/a#b', '/a\\b', '//x',
  '/C:/x', '/c|/x', '/..', '/.', '/a/./b/../../c', '/`{}^|"<>', '/%', '/%2f', '/a;b=c', "/a'b", '/~x', '/a%00b'];
const queries = ['', '', '?', '?a=1', '?a=1&b=2', "?a='x'", '?a b', '?ü', '?a#', '?%', '?"<>`{}', '?a=1?b', '??'];
const frags = ['', '', '#', '#f', '#a b', '#ü', '#`"<>', '##', '#%', '#a?b'];

const inputs = [];
for (const s of handPicked) inputs.push([s, null]);
for (const [s, b] of relatives) inputs.push([s, b]);
for (let i = 0; i < 3500; i++) {
  const s = pick(schemes) + pick(seps) + pick(users) + pick(hosts) + pick(ports) + pick(paths) + pick(queries) + pick(frags);
  inputs.push([s, null]);
}
// Bare server addresses, as a person might type them.
for (let i = 0; i < 400; i++) inputs.push(['https://' + pick(users) + pick(hosts) + pick(ports) + pick(paths), null]);
// Random text of characters that matter to the parser.
const alphabet = ['a', 'b', '1', '0', ':', '/', '\\', '.', '..', '@', '?', '#', '[', ']', '%', '%2e', '%41', ' ', '\t', 'ü', 'x', '|', '^',
  '"', '<', '>', '`', '{', '}', "'", '0x', 'f', 'e', '-', '_', '~', '\u0001', '\u007f', '😀', '。', '::', 'http:', 'file:', 'sc:'];
for (let i = 0; i < 1200; i++) {
  let s = '';
  const len = 1 + Math.floor(rand() * 14);
  for (let k = 0; k < len; k++) s += pick(alphabet);
  inputs.push([s, rand() < 0.5 ? null : pick(['http://h/d/f?q#r', 'sc://h/d/f', 'sc:op', 'file:///C:/d/f', 'https://[::1]:8/x'])]);
}

const urls = inputs.map(([input, base]) => {
  try {
    const u = base === null ? new URL(input) : new URL(input, base);
    return { input, base, ok: true, href: u.href, protocol: u.protocol, username: u.username, password: u.password,
      host: u.host, hostname: u.hostname, port: u.port, pathname: u.pathname, search: u.search, hash: u.hash };
  } catch {
    return { input, base, ok: false };
  }
});

const formInputs = ['a=1&b=2', 'a+b=c+d', 'a%20b=%zz', '&&a&=&=b', 'ü=%C3%BC', '%FF=x', 'a==b', '', '=', 'a=b=c', '%2B=%26',
  'x=1;y=2', 'a%2', '+%2b+'];
const forms = formInputs.map((q) => ({ query: q, pairs: [...new URLSearchParams(q)] }));
const serialInputs = [[['a', 'b c']], [['ü', '!\'()~*-._']], [['a&b', 'c=d'], ['', '']], [['x', '😀/?#[]']], [['+', '%']]];
const serials = serialInputs.map((pairs) => ({ pairs, text: new URLSearchParams(pairs).toString() }));

writeFileSync(process.argv[2], JSON.stringify({ node: process.version, urls, forms, serials }));
