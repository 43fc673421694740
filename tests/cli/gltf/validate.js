// Checks glTF assets with the Khronos validator. Prints one line per asset
// with its counts and every message at warning level or above; exits 1 if
// any asset has an error or a warning.
//
//   node validate.js FILE...
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

async function check(file) {
  const data = new Uint8Array(fs.readFileSync(file));
  const report = await validator.validateBytes(data, {
    uri: path.basename(file),
    maxIssues: 100,
    externalResourceFunction: () => Promise.reject(new Error('no external resources')),
  });
  const counts = report.issues;
  console.log(`${file}: ${counts.numErrors} errors, ${counts.numWarnings} warnings, ` +
              `${counts.numInfos} infos, ${counts.numHints} hints`);
  for (const m of counts.messages) {
    if (m.severity <= 1) console.log(`  ${m.code} at ${m.pointer}: ${m.message}`);
  }
  return counts.numErrors === 0 && counts.numWarnings === 0;
}

(async () => {
  let ok = process.argv.length > 2;
  for (const file of process.argv.slice(2)) {
    try {
      if (!(await check(file))) ok = false;
    } catch (e) {
      console.log(`${file}: cannot validate: ${e.message || e}`);
      ok = false;
    }
  }
  process.exit(ok ? 0 : 1);
})();
