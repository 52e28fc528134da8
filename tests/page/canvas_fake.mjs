// A recording stand-in for the 2D drawing facility in Node: contexts keep a
// log of the calls made on them, so tests can tell a repaint from a copy.
export class FakeContext {
  constructor(canvas) {
    this.canvas = canvas;
    this.calls = [];
    return new Proxy(this, {
      get(target, prop) {
        if (prop in target) return target[prop];
        if (typeof prop !== 'string') return undefined;
        return (...args) => {
          target.calls.push([prop, ...args]);
          if (prop.startsWith('create') && prop.endsWith('Gradient')) return { addColorStop() {} };
          if (prop === 'createImageData') return { data: new Uint8ClampedArray(args[0] * args[1] * 4), width: args[0], height: args[1] };
          if (prop === 'measureText') return { width: 10 };
          return undefined;
        };
      },
      set(target, prop, value) {
        target[prop] = value;
        return true;
      },
    });
  }
  count(name) { return this.calls.filter((c) => c[0] === name).length; }
  clear() { this.calls.length = 0; }
}

export class FakeCanvas {
  constructor(w = 1, h = 1) {
    this.width = w;
    this.height = h;
    this.ctx = null;
    FakeCanvas.made.push(this);
  }
  getContext(kind) {
    if (kind !== '2d') return null;  // no WebGL here
    this.ctx ??= new FakeContext(this);
    return this.ctx;
  }
  addEventListener() {}
}
FakeCanvas.made = [];

export class FakePath {
  constructor() { this.ops = 0; }
  moveTo() { this.ops++; }
  lineTo() { this.ops++; }
  arc() { this.ops++; }
  closePath() {}
}

export function installFakes() {
  globalThis.OffscreenCanvas = FakeCanvas;
  globalThis.Path2D = FakePath;
}
