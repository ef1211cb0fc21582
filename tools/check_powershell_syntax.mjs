// SPDX-License-Identifier: MIT
// Parses PowerShell scripts with the tree-sitter PowerShell grammar and reports every syntax
// error, since PowerShell itself is not at hand on Debian. It checks the syntax only: names
// of commands, parameters and types are not looked up.
//
//   cd tools && npm ci --ignore-scripts && node check_powershell_syntax.mjs FILE...

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { setFlagsFromString } from 'node:v8';

// The grammar is a megabyte of WebAssembly: compiled with the optimising tier it takes seconds,
// and it runs once.
setFlagsFromString('--liftoff-only');
const { Language, Parser } = await import('web-tree-sitter');

const require = createRequire(import.meta.url);
await Parser.init();
const grammar = require.resolve('tree-sitter-powershell/tree-sitter-powershell.wasm');
const parser = new Parser();
parser.setLanguage(await Language.load(grammar));

// The error and missing nodes of a tree, each as "line:column: what"; only subtrees that hold
// an error are visited.
function problems(node) {
  if (!node.hasError) return [];
  const found = [];
  if (node.isError || node.isMissing) {
    const where = `${node.startPosition.row + 1}:${node.startPosition.column + 1}`;
    const what = node.isMissing ? `missing ${node.type}` : 'syntax error';
    found.push(`${where}: ${what} near ${JSON.stringify(node.text.slice(0, 40))}`);
  }
  for (const child of node.children) found.push(...problems(child));
  return found;
}

let failed = false;
for (const file of process.argv.slice(2)) {
  const tree = parser.parse(readFileSync(file, 'utf8'));
  for (const problem of problems(tree.rootNode)) {
    console.log(`${file}:${problem}`);
    failed = true;
  }
}
process.exit(failed ? 1 : 0);
