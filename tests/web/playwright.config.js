// The live panel's browser tests: Debian's chromium found on PATH, the
// panelhost of the build named by PANELHOST (scripts/test.sh sets it).
const { defineConfig } = require('@playwright/test');
const { execFileSync } = require('child_process');

function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch (e) {
    throw new Error('chromium is not on PATH (apt-get install chromium)');
  }
}

const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
              '--disable-sync', '--no-first-run'];
// The sandbox cannot start as root; as anyone else it stays on.
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');

module.exports = defineConfig({
  testDir: '.',
  testMatch: '*.test.js',
  timeout: 60000,
  workers: 2,
  retries: 0,
  reporter: [['list']],
  use: {
    browserName: 'chromium',
    headless: true,
    viewport: { width: 1900, height: 1200 },
    launchOptions: { executablePath: chromium(), args },
  },
});
