// Serves a folder on localhost as a static host does: the types a browser wants for the
// game's files, compressed as the browser accepts (brotli, else gzip), with an ETag so
// that a revalidation costs a 304 and no body.
// Usage: node serve.mjs FOLDER [PORT]   (PORT 0: any free port, printed on the first line)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import zlib from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};
// Compressed already: sent as they are.
const STORED = new Set(['.png']);

// Each file as read, with its compressed forms made on first use; read again when its
// size or time changes.
const files = new Map();
function entry(file, stat) {
  const known = files.get(file);
  if (known && known.mtimeMs === stat.mtimeMs && known.size === stat.size) return known;
  const body = fs.readFileSync(file);
  const made = {
    mtimeMs: stat.mtimeMs,
    size: stat.size,
    body,
    tag: crypto.createHash('sha256').update(body).digest('base64url').slice(0, 22),
    forms: {},
  };
  files.set(file, made);
  return made;
}
function compressed(made, encoding) {
  if (!made.forms[encoding]) {
    made.forms[encoding] = encoding === 'br'
      ? zlib.brotliCompressSync(made.body, {
        params: {
          [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
          [zlib.constants.BROTLI_PARAM_SIZE_HINT]: made.body.length,
        },
      })
      : zlib.gzipSync(made.body, { level: 9 });
  }
  return made.forms[encoding];
}
function pickEncoding(accepted, ext) {
  if (STORED.has(ext)) return '';
  const names = String(accepted || '').split(',').map((s) => s.trim().split(';')[0]);
  if (names.includes('br')) return 'br';
  if (names.includes('gzip')) return 'gzip';
  return '';
}

// The server counts the bytes it sent, headers included: server.bytesSent().
export function serve(root, port = 0, host = '127.0.0.1') {
  const base = path.resolve(root);
  let sentByClosed = 0;
  const open = new Set();
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.resolve(base, '.' + name);
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    let made;
    try {
      const stat = fs.statSync(file);
      if (!stat.isFile()) throw new Error('not a file');
      made = entry(file, stat);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const ext = path.extname(file);
    const encoding = pickEncoding(req.headers['accept-encoding'], ext);
    const tag = `"${made.tag}${encoding ? '-' + encoding : ''}"`;
    const headers = {
      'Content-Type': TYPES[ext] || 'application/octet-stream',
      // Asked for again each time, and answered with a 304 while it is the same.
      'Cache-Control': 'no-cache',
      ETag: tag,
      Vary: 'Accept-Encoding',
    };
    const asked = String(req.headers['if-none-match'] || '').split(',')
      .map((s) => s.trim().replace(/^W\//, ''));
    if (asked.includes(tag)) {
      res.writeHead(304, headers).end();
      return;
    }
    const body = encoding ? compressed(made, encoding) : made.body;
    if (encoding) headers['Content-Encoding'] = encoding;
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  server.on('connection', (socket) => {
    open.add(socket);
    socket.on('close', () => {
      sentByClosed += socket.bytesWritten;
      open.delete(socket);
    });
  });
  server.bytesSent = () => {
    let total = sentByClosed;
    for (const socket of open) total += socket.bytesWritten;
    return total;
  };
  return new Promise((resolve) => server.listen(port, host, () => resolve(server)));
}

if (process.argv[1] && path.resolve(process.argv[1]) === new URL(import.meta.url).pathname) {
  const [root = '.', port = '8080'] = process.argv.slice(2);
  const server = await serve(root, Number(port), 'localhost');
  console.log(`http://localhost:${server.address().port}/`);
}
