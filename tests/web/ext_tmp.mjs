import {chromium} from 'playwright-core';
import {ChromiumPath} from './harness.mjs';
const b = await chromium.launch({executablePath: ChromiumPath(), args: ['--headless=new','--enable-unsafe-swiftshader','--use-gl=angle','--use-angle=swiftshader','--ignore-gpu-blocklist']});
const p = await b.newPage();
console.log(await p.evaluate(() => { const gl = document.createElement('canvas').getContext('webgl2'); const r = []; for (const e of gl.getSupportedExtensions()) { const t = performance.now(); gl.getExtension(e); r.push(e + ' ' + (performance.now() - t).toFixed(2)); } return r.join('\n'); }));
await b.close();
