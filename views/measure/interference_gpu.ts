// Wave Interference's per-pixel path: one fragment program evaluates the
// plane waves, their gradient and the shading at every display pixel of an
// off-screen WebGL surface. Any missing facility, a failed compile or link,
// or an exception leaves the view on its 2D fallback; a lost context is
// reported by `paint` returning false, and the path is not recreated.

const VERTEX = `attribute vec2 aPos;
void main() { gl_Position = vec4(aPos, 0.0, 1.0); }`;

// Colours are in 0..255 units until the final division.
const FRAGMENT = `precision highp float;
uniform vec2 uSize;
uniform vec4 uW[6];
uniform int uCount;
uniform float uSum;
uniform float uGain;
void main() {
  vec3 bg = vec3(11.0, 15.0, 23.0);
  vec2 p = (gl_FragCoord.xy / uSize - 0.5) * 4.0;
  p.y = -p.y;
  if (uCount <= 0 || uGain <= 0.0 || uSum <= 0.0) { gl_FragColor = vec4(bg / 255.0, 1.0); return; }
  float u = 0.0;
  vec2 g = vec2(0.0);
  for (int j = 0; j < 6; j++) {
    if (j >= uCount) break;
    vec4 w = uW[j];
    float a = w.y * p.x + w.z * p.y + w.w;
    u += w.x * cos(a);
    g -= w.x * sin(a) * w.yz;
  }
  u /= uSum;
  float slope = length(g) / uSum;
  float dist = abs(u) / max(slope, 0.000001);
  float step = 4.0 / min(uSize.x, uSize.y);
  float d0 = dist / (1.1 * step);
  float d1 = dist / (2.5 * step);
  float edge = min(1.0, 2.0 * slope);
  float seam = 0.8 * exp(-2.0 * d0 * d0) * edge + 0.2 * exp(-0.5 * d1 * d1) * edge;
  float vig = clamp(1.35 - 0.6 * length(p) / 2.0, 0.0, 1.0);
  float crest = pow(abs(u), 0.65);
  float warm = u > 0.0 ? crest : 0.0;
  float cool = u < 0.0 ? crest : 0.0;
  vec3 c = bg + uGain * vig * (vec3(177.0, 116.0, 65.0) * warm + vec3(36.0, 121.0, 154.0) * cool + vec3(124.0, 155.0, 152.0) * seam);
  gl_FragColor = vec4(clamp(c, 0.0, 255.0) / 255.0, 1.0);
}`;

export interface InterferenceGpu {
  readonly canvas: HTMLCanvasElement | OffscreenCanvas;
  /** Draws one picture; false when the context is lost (use the fallback). */
  paint(W: number, H: number, waves: Float32Array, count: number, sum: number, gain: number): boolean;
  lost(): boolean;
}

type GL = WebGLRenderingContext;

function compile(gl: GL, type: number, src: string): WebGLShader | null {
  const s = gl.createShader(type);
  if (!s) return null;
  gl.shaderSource(s, src);
  gl.compileShader(s);
  return gl.getShaderParameter(s, gl.COMPILE_STATUS) ? s : null;
}

/**
 * A WebGL that rasterises on the processor (SwiftShader, llvmpipe) runs the
 * per-pixel program at a few frames per second on a 900 × 900 stage, far
 * slower than the grid path: it counts as no GPU.
 */
function softwareRenderer(gl: GL): boolean {
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const names = [gl.getParameter(gl.RENDERER), info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : ''];
  return names.some((n) => /swiftshader|llvmpipe|softpipe|software/i.test(String(n)));
}

/**
 * The GPU path, or null when it cannot be built here. `allowSoftware`
 * accepts a processor-side WebGL too (for checking the program, not for
 * drawing the stage).
 */
export function createInterferenceGpu(allowSoftware = false): InterferenceGpu | null {
  try {
    const canvas: HTMLCanvasElement | OffscreenCanvas = typeof document !== 'undefined'
      ? document.createElement('canvas')
      : typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(1, 1) : (null as never);
    if (!canvas) return null;
    const gl = canvas.getContext('webgl', {
      alpha: false, antialias: false, depth: false, stencil: false, preserveDrawingBuffer: true,
    }) as GL | null;
    if (!gl || (!allowSoftware && softwareRenderer(gl))) return null;
    let isLost = false;
    canvas.addEventListener('webglcontextlost', (e) => {
      e.preventDefault();
      isLost = true;
    });
    const vs = compile(gl, gl.VERTEX_SHADER, VERTEX);
    const fs = compile(gl, gl.FRAGMENT_SHADER, FRAGMENT);
    const prog = gl.createProgram();
    if (!vs || !fs || !prog) return null;
    gl.attachShader(prog, vs);
    gl.attachShader(prog, fs);
    gl.linkProgram(prog);
    if (!gl.getProgramParameter(prog, gl.LINK_STATUS)) return null;
    gl.useProgram(prog);
    const buf = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buf);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    const aPos = gl.getAttribLocation(prog, 'aPos');
    gl.enableVertexAttribArray(aPos);
    gl.vertexAttribPointer(aPos, 2, gl.FLOAT, false, 0, 0);
    const uSize = gl.getUniformLocation(prog, 'uSize');
    const uW = gl.getUniformLocation(prog, 'uW');
    const uCount = gl.getUniformLocation(prog, 'uCount');
    const uSum = gl.getUniformLocation(prog, 'uSum');
    const uGain = gl.getUniformLocation(prog, 'uGain');
    return {
      canvas,
      lost: () => isLost || gl.isContextLost(),
      paint(W, H, waves, count, sum, gain): boolean {
        if (isLost || gl.isContextLost()) return false;
        if (canvas.width !== W || canvas.height !== H) {
          canvas.width = W;
          canvas.height = H;
        }
        gl.viewport(0, 0, W, H);
        gl.uniform2f(uSize, W, H);
        gl.uniform4fv(uW, waves);
        gl.uniform1i(uCount, count);
        gl.uniform1f(uSum, sum);
        gl.uniform1f(uGain, gain);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
        return !gl.isContextLost();
      },
    };
  } catch {
    return null;
  }
}
