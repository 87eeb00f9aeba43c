// PNG files read as the image tool reads them, so that the page's own picture is the file
// `bax frompng` makes from the same PNG: every colour type and bit depth becomes 8-bit RGBA,
// grey expanded, a transparency chunk turned into alpha (compared with the samples as they
// are stored), 16-bit samples scaled with rounding (v * 255 / 65535: 0x5555 reads as 0x55),
// a palette entry beyond the palette refused. The browser's own decoder cannot stand in: it
// keeps only the high byte of a 16-bit sample. Its inflater unpacks the image data.
var korvanelPng = (function () {
  'use strict';
  const kSignature = [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A];
  // The samples a pixel, by colour type, and the bit depths each type may have.
  const kChannels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4};
  const kDepths = {0: [1, 2, 4, 8, 16], 2: [8, 16], 3: [1, 2, 4, 8], 4: [8, 16], 6: [8, 16]};
  // Adam7's seven passes: first row, first column, row step, column step.
  const kPasses = [[0, 0, 8, 8], [0, 4, 8, 8], [4, 0, 8, 4], [0, 2, 4, 4], [2, 0, 4, 2],
                   [0, 1, 2, 2], [1, 0, 2, 1]];

  function unreadable(why) {
    return new Error('not a readable PNG: ' + why);
  }

  let crcTable = null;
  function crc32(bytes) {
    if (crcTable === null) {
      crcTable = new Int32Array(256);
      for (let n = 0; n < 256; ++n) {
        let c = n;
        for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c;
      }
    }
    let c = -1;
    for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
    return (c ^ -1) >>> 0;
  }

  function isPng(bytes) {
    return bytes.length >= 8 && kSignature.every((b, i) => bytes[i] === b);
  }

  // The header's numbers, the palette, the transparency chunk and the image data's parts. A
  // critical chunk whose checksum is wrong is refused, an ancillary one passed over.
  function readChunks(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const png = {width: 0, palette: null, transparency: null, data: []};
    for (let at = 8; ;) {
      if (at + 12 > bytes.length) throw unreadable('file cut short');
      const length = view.getUint32(at);
      if (length > bytes.length - at - 12) throw unreadable('file cut short');
      const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
      const body = bytes.subarray(at + 8, at + 8 + length);
      const critical = (bytes[at + 4] & 0x20) === 0;
      const sound = crc32(bytes.subarray(at + 4, at + 8 + length)) === view.getUint32(at + 8 + length);
      at += 12 + length;
      if (!sound) {
        if (critical) throw unreadable(type + ': CRC error');
        continue;
      }
      if (type === 'IHDR' && length === 13) {
        const header = new DataView(body.buffer, body.byteOffset, length);
        png.width = header.getUint32(0);
        png.height = header.getUint32(4);
        png.depth = body[8];
        png.type = body[9];
        png.interlaced = body[12] === 1;
        if (!(png.type in kDepths) || !kDepths[png.type].includes(png.depth) || body[10] !== 0 ||
            body[11] !== 0 || body[12] > 1 || png.width === 0 || png.height === 0)
          throw unreadable('IHDR: invalid header');
      } else if (png.width === 0) {
        throw unreadable('IHDR missing or not first');
      } else if (type === 'PLTE') {
        png.palette = body;
      } else if (type === 'tRNS') {
        png.transparency = body;
      } else if (type === 'IDAT') {
        png.data.push(body);
      } else if (type === 'IEND') {
        break;
      } else if (critical) {
        throw unreadable(type + ': unknown critical chunk');
      }
    }
    if (png.data.length === 0) throw unreadable('no image data');
    if (png.type === 3 && png.palette === null) throw unreadable('missing PLTE');
    // A transparency chunk of the wrong size for the colour type is passed over.
    const t = png.transparency;
    const entries = png.palette === null ? 0 : png.palette.length / 3;
    if (t !== null && !((png.type === 0 && t.length === 2) || (png.type === 2 && t.length === 6) ||
                        (png.type === 3 && t.length > 0 && t.length <= entries)))
      png.transparency = null;
    return png;
  }

  // The image data inflated, no more of it than the picture needs.
  async function inflate(parts, needed) {
    const reader = new Blob(parts).stream().pipeThrough(new DecompressionStream('deflate'))
        .getReader();
    const out = new Uint8Array(needed);
    let have = 0;
    try {
      while (have < needed) {
        const step = await reader.read();
        if (step.done) break;
        const take = Math.min(step.value.length, needed - have);
        out.set(step.value.subarray(0, take), have);
        have += take;
      }
    } catch (e) {
      throw unreadable('the image data cannot be inflated');
    } finally {
      reader.cancel().catch(() => {});
    }
    if (have < needed) throw unreadable('not enough image data');
    return out;
  }

  function paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a);
    const pb = Math.abs(p - b);
    const pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
  }

  // Undoes each row's filter in place: rows of rowBytes after a filter byte each.
  function unfilter(data, at, rows, rowBytes, bpp) {
    for (let y = 0; y < rows; ++y, at += rowBytes + 1) {
      const filter = data[at];
      const row = at + 1;
      const prior = row - rowBytes - 1;
      for (let i = 0; i < rowBytes; ++i) {
        const left = i >= bpp ? data[row + i - bpp] : 0;
        const up = y > 0 ? data[prior + i] : 0;
        const corner = y > 0 && i >= bpp ? data[prior + i - bpp] : 0;
        let predicted;
        if (filter === 0) predicted = 0;
        else if (filter === 1) predicted = left;
        else if (filter === 2) predicted = up;
        else if (filter === 3) predicted = (left + up) >> 1;
        else if (filter === 4) predicted = paeth(left, up, corner);
        else throw unreadable('bad adaptive filter value');
        data[row + i] = (data[row + i] + predicted) & 0xFF;
      }
    }
  }

  // Resolves to {width, height, rgba}; rgba is null for a picture larger than maxWidth x
  // maxHeight, which is not unpacked (the converter refuses it by its size).
  async function decode(bytes, maxWidth, maxHeight) {
    if (!isPng(bytes)) throw new Error('not a PNG file');
    const png = readChunks(bytes);
    const width = png.width;
    const height = png.height;
    if (width > maxWidth || height > maxHeight) return {width: width, height: height, rgba: null};
    const channels = kChannels[png.type];
    const depth = png.depth;
    const bpp = Math.max(1, (channels * depth) >> 3);
    const passes = (png.interlaced ? kPasses : [[0, 0, 1, 1]]).map((p) => {
      const columns = Math.ceil((width - p[1]) / p[3]);
      const rows = Math.ceil((height - p[0]) / p[2]);
      return {pass: p, columns: columns, rows: columns > 0 ? rows : 0,
              rowBytes: Math.ceil(columns * channels * depth / 8)};
    });
    const needed = passes.reduce((sum, p) => sum + p.rows * (p.rowBytes + 1), 0);
    const data = await inflate(png.data, needed);

    const mask = depth === 16 ? 0xFFFF : (1 << depth) - 1;
    const scale = depth === 16 ? (v) => (v * 255 + 32895) >> 16 : (v) => v * 255 / mask;
    const t = png.transparency;
    const key = t === null || png.type === 3 ? null :
        [0, 2, 4].slice(0, channels).map((i) => ((t[i] << 8) | t[i + 1]) & mask);
    const entries = png.palette === null ? 0 : png.palette.length / 3;
    const rgba = new Uint8Array(width * height * 4);
    const samples = new Array(channels);
    let at = 0;
    for (const p of passes) {
      unfilter(data, at, p.rows, p.rowBytes, bpp);
      for (let j = 0; j < p.rows; ++j) {
        const row = at + j * (p.rowBytes + 1) + 1;
        const y = p.pass[0] + j * p.pass[2];
        for (let i = 0; i < p.columns; ++i) {
          const x = p.pass[1] + i * p.pass[3];
          for (let c = 0; c < channels; ++c) {
            const n = i * channels + c;
            if (depth === 16) samples[c] = (data[row + 2 * n] << 8) | data[row + 2 * n + 1];
            else if (depth === 8) samples[c] = data[row + n];
            else samples[c] = (data[row + ((n * depth) >> 3)] >> (8 - depth - ((n * depth) & 7))) & mask;
          }
          const out = (y * width + x) * 4;
          if (png.type === 3) {
            const index = samples[0];
            if (index >= entries)
              throw unreadable('pixel (' + x + ', ' + y + ') is palette entry ' + index +
                               ' of a palette of ' + entries);
            rgba.set(png.palette.subarray(3 * index, 3 * index + 3), out);
            rgba[out + 3] = t !== null && index < t.length ? t[index] : 255;
            continue;
          }
          const colour = channels >= 3 ? [samples[0], samples[1], samples[2]] :
              [samples[0], samples[0], samples[0]];
          rgba[out] = scale(colour[0]);
          rgba[out + 1] = scale(colour[1]);
          rgba[out + 2] = scale(colour[2]);
          if (channels === 2 || channels === 4) rgba[out + 3] = scale(samples[channels - 1]);
          else rgba[out + 3] = key !== null && key.every((k, c) => k === samples[c]) ? 0 : 255;
        }
      }
      at += p.rows * (p.rowBytes + 1);
    }
    return {width: width, height: height, rgba: rgba};
  }

  return {isPng: isPng, decode: decode};
})();
