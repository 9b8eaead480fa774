// The page's own fixed markup for the interface's unit tests, read from
// index.html (a file of the program, not data), to set as document.body.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

export const pageBody = ((): string => {
  const html = readFileSync(resolve(__dirname, '../index.html'), 'utf8');
  return html.slice(html.indexOf('<body>') + 6, html.indexOf('</body>'));
})();
