// Serves a built page until stopped: node serve.mjs DIR [PORT] [--lan], on the loopback interface,
// or with --lan on every interface, for the other machines of the local network.
// Nothing is cached, so a rebuilt page is what a reload shows.

import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';
import { networkInterfaces } from 'node:os';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Resolves to the server once it listens; port 0 takes a free one (server.address().port).
export function serve(dir, port, host = '127.0.0.1') {
  const root = resolve(dir);
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-store',
      });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => done(server));
  });
}

// The IPv4 addresses other machines on the local network reach this one by (--lan listens on
// IPv4's every interface).
export function lanHosts() {
  return Object.values(networkInterfaces()).flat()
    .filter((a) => a && !a.internal && a.family === 'IPv4').map((a) => a.address);
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const args = process.argv.slice(2);
  const lan = args.includes('--lan');
  const [dir, port = '8640'] = args.filter((a) => a !== '--lan');
  if (!dir) {
    console.error('usage: node serve.mjs DIR [PORT] [--lan]');
    process.exit(2);
  }
  if (!/^[0-9]{1,5}$/.test(port) || Number(port) < 1 || Number(port) > 65535) {
    console.error(`serve.mjs: the port must be a number from 1 to 65535, not "${port}"`);
    process.exit(2);
  }
  // On the loopback interface only this machine reaches the page; --lan serves every interface.
  serve(dir, Number(port), lan ? '0.0.0.0' : '127.0.0.1')
    .then((server) => {
      const at = server.address().port;
      console.log(`Skerrilan in the browser: http://localhost:${at}/ (Ctrl+C stops)`);
      if (!lan) return;
      const hosts = lanHosts();
      if (hosts.length === 0) {
        console.log('This machine has no network address but its own loopback one.');
      } else {
        console.log('On the local network, a phone or another computer opens:');
        for (const host of hosts) console.log(`  http://${host}:${at}/`);
      }
      console.log('Offline play and adding the game to a home screen need a secure context ' +
                  '(https://, or http://localhost), which plain http:// on a network address is not: ' +
                  'opened that way the page plays only while this server runs.');
    })
    .catch((error) => {
      console.error(`cannot serve on port ${port}: ${error.message}`);
      process.exit(1);
    });
}
