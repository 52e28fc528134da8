// The Resonance Garden's GPU path: one fragment program per display pixel
// evaluates the circular wave field and its spatial derivatives
// analytically, and shades it with the same rule as the 2D path. Only the
// one-dimensional Bessel values come from a lookup texture (the 2D path's
// radial tables, 769 samples per wave slot); there is no interpolated
// two-dimensional pattern, so the contours stay thin and continuous at any
// stage size.
//
// The path is an accelerator: the 2D path always computes the model, the
// tables, the time rotations and the mean energy this program needs, and
// draws whenever this path is missing, fails to build, or is lost.

import type { GardenGpuInputs } from '../../binding/garden';

const TABLE_SAMPLES = 769;
const WAVE_SLOTS = 6;

const VERTEX = `#version 300 es
in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }`;

// Positions in metres from the disc centre, y pointing down the screen as
// on the 2D path; angles run clockwise on screen.
const FRAGMENT = `#version 300 es
precision highp float;
precision highp int;
precision highp sampler2D;
uniform sampler2D radial;
uniform vec2 size;
uniform int count;
uniform vec4 waves[6];
uniform vec2 phases[6];
uniform float meanEnergy;
uniform float coherence;
uniform float gain;
uniform float referenceStep;
out vec4 colour;

const vec3 BG = vec3(11.0, 15.0, 23.0);

vec2 turn(vec2 v, vec2 cs) { return vec2(v.x * cs.x - v.y * cs.y, v.x * cs.y + v.y * cs.x); }

vec3 shade(float e, vec2 g, float strength) {
  float slope = length(g);
  float width = 0.025 + min(0.09, 0.085 * slope);
  float d0 = (e - 0.38) / width;
  float d1 = (e - 1.12) / (1.35 * width);
  float d2 = (e - 2.05) / (1.5 * width);
  float filament = exp(-d0 * d0) + 0.72 * exp(-d1 * d1) + 0.32 * exp(-d2 * d2);
  float light = clamp(0.58 - 0.45 * (g.x + g.y) / sqrt(1.0 + slope * slope), 0.15, 1.0);
  float wash = min(0.18, 0.07 * sqrt(max(0.0, e)));
  float detail = min(1.2, filament * (0.5 + 0.55 * light));
  float hot = min(1.0, detail * detail);
  float h = clamp((coherence - 0.2) / 0.8, 0.0, 1.0);
  float warmth = h * (0.3 + 0.7 * clamp(e / 2.0, 0.0, 1.0));
  vec3 ink = vec3(42.0 + 143.0 * warmth, 152.0 + 30.0 * warmth, 184.0 - 86.0 * warmth) * detail
           + vec3(58.0, 62.0, 82.0) * hot + vec3(24.0, 92.0, 154.0) * wash;
  return (BG + min(vec3(244.0, 240.0, 232.0), ink * strength)) / 255.0;
}

void main() {
  vec2 p = (gl_FragCoord.xy / size - 0.5) * 4.0;
  p.y = -p.y;
  float r = length(p);
  float rho = r / 2.0;
  if (rho >= 1.0 || gain <= 0.0 || meanEnergy <= 0.0) {
    colour = vec4(BG / 255.0, 1.0);
    return;
  }
  float theta = r > 1e-5 ? atan(p.y, p.x) : 0.0;
  float rr = max(r, 1e-5);
  float pos = clamp(rho * 768.0, 0.0, 767.9999);
  int i0 = int(pos);
  float ft = pos - float(i0);
  vec2 psi = vec2(0.0), psiR = vec2(0.0), psiT = vec2(0.0);
  float inc = 0.0, incR = 0.0, incT = 0.0;
  for (int j = 0; j < 6; j++) {
    if (j >= count) break;
    // J0, Jm, J(m+1), J1, linearly between the two neighbouring samples.
    vec4 J = mix(texelFetch(radial, ivec2(i0, j), 0), texelFetch(radial, ivec2(i0 + 1, j), 0), ft);
    float a = waves[j].x, m = waves[j].y, phi = waves[j].z, k = waves[j].w;
    float z = max(k * r, 1e-5);
    float c = cos(m * theta - phi), s = sin(m * theta - phi);
    float c1 = cos((m + 1.0) * theta - phi), s1 = sin((m + 1.0) * theta - phi);
    vec2 b = a * vec2(J.y * c + 0.24 * J.x, J.z * s1);
    vec2 br = a * k * vec2((m * J.y / z - J.z) * c - 0.24 * J.w, (J.y - (m + 1.0) * J.z / z) * s1);
    vec2 bt = a * vec2(-m * J.y * s, (m + 1.0) * J.z * c1);
    psi += turn(b, phases[j]);
    psiR += turn(br, phases[j]);
    psiT += turn(bt, phases[j]);
    inc += dot(b, b);
    incR += 2.0 * dot(b, br);
    incT += 2.0 * dot(b, bt);
  }
  float g = coherence;
  float e = (g * dot(psi, psi) + (1.0 - g) * inc) / meanEnergy;
  float er = (2.0 * g * dot(psi, psiR) + (1.0 - g) * incR) / meanEnergy;
  float et = (2.0 * g * dot(psi, psiT) + (1.0 - g) * incT) / meanEnergy;
  float ct = cos(theta), st = sin(theta);
  // On the scale of the 2D path's difference across two grid cells.
  vec2 grad = vec2(ct * er - st * et / rr, st * er + ct * et / rr) * 2.0 * referenceStep;
  float ap = max(0.0, 1.0 - pow(rho, 8.0));
  colour = vec4(shade(e, grad, gain * ap * ap), 1.0);
}`;

export interface GardenGpu {
  /** The GPU surface, size × size, to be copied onto the stage. */
  readonly surface: HTMLCanvasElement | OffscreenCanvas;
  /**
   * Paints the field. `tables` (6 × 769 × 4 floats) is sent first when
   * given. False when the surface is lost: the caller draws on its 2D path.
   */
  draw(size: number, inputs: GardenGpuInputs, tables: Float32Array | null): boolean;
}

export interface GpuNotices {
  /** The surface was lost: drop the path and shade on the 2D path. */
  lost(): void;
  /** The surface came back: try the path anew on the next frame. */
  restored(): void;
}

function newSurface(): HTMLCanvasElement | OffscreenCanvas | null {
  if (typeof document !== 'undefined') return document.createElement('canvas');
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(1, 1);
  return null;
}

// A renderer that runs on the processor is no accelerator: one fragment
// program per display pixel costs it a few hundred milliseconds a frame,
// where the 2D path's grid costs a few. Such a context counts as none.
const SOFTWARE_RENDERER = /swiftshader|llvmpipe|softpipe|software|basic render/i;

function softwareRenderer(gl: WebGL2RenderingContext): boolean {
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const name = gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER);
  return SOFTWARE_RENDERER.test(String(name));
}

function compile(gl: WebGL2RenderingContext, type: number, src: string): WebGLShader | null {
  const sh = gl.createShader(type);
  if (!sh) return null;
  gl.shaderSource(sh, src);
  gl.compileShader(sh);
  return gl.getShaderParameter(sh, gl.COMPILE_STATUS) ? sh : null;
}

/**
 * Creates the GPU path, or nothing when there is no GPU context (none at
 * all, or one drawn by a software renderer) or the program does not build.
 * Loss and restore are reported through `notices`.
 */
export function createGardenGpu(notices: GpuNotices): GardenGpu | null {
  try {
    const surface = newSurface();
    if (!surface) return null;
    const gl = surface.getContext('webgl2', {
      alpha: false, antialias: false, depth: false, stencil: false, preserveDrawingBuffer: true,
      failIfMajorPerformanceCaveat: true,
    }) as WebGL2RenderingContext | null;
    if (!gl || softwareRenderer(gl)) return null;
    const vs = compile(gl, gl.VERTEX_SHADER, VERTEX);
    const fs = compile(gl, gl.FRAGMENT_SHADER, FRAGMENT);
    if (!vs || !fs) return null;
    const program = gl.createProgram();
    if (!program) return null;
    gl.attachShader(program, vs);
    gl.attachShader(program, fs);
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
    gl.useProgram(program);

    // Two triangles covering the surface.
    const buf = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buf);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1]), gl.STATIC_DRAW);
    const position = gl.getAttribLocation(program, 'position');
    gl.enableVertexAttribArray(position);
    gl.vertexAttribPointer(position, 2, gl.FLOAT, false, 0, 0);

    const texture = gl.createTexture();
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA32F, TABLE_SAMPLES, WAVE_SLOTS, 0, gl.RGBA, gl.FLOAT, null);

    const at = (name: string) => gl.getUniformLocation(program, name);
    const u = {
      radial: at('radial'), size: at('size'), count: at('count'), waves: at('waves'), phases: at('phases'),
      meanEnergy: at('meanEnergy'), coherence: at('coherence'), gain: at('gain'), referenceStep: at('referenceStep'),
    };
    gl.uniform1i(u.radial, 0);
    if (gl.getError() !== gl.NO_ERROR) return null;

    const target = surface as EventTarget;
    target.addEventListener('webglcontextlost', (e) => {
      // Acknowledged, so that a restore can follow.
      e.preventDefault();
      notices.lost();
    });
    target.addEventListener('webglcontextrestored', () => notices.restored());

    const path: GardenGpu = {
      surface,
      draw(size: number, inputs: GardenGpuInputs, tables: Float32Array | null): boolean {
        if (gl.isContextLost()) return false;
        if (surface.width !== size || surface.height !== size) {
          surface.width = size;
          surface.height = size;
        }
        gl.viewport(0, 0, size, size);
        if (tables) {
          gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA32F, TABLE_SAMPLES, WAVE_SLOTS, 0, gl.RGBA, gl.FLOAT, tables);
        }
        gl.uniform2f(u.size, size, size);
        gl.uniform1i(u.count, inputs.count);
        gl.uniform4fv(u.waves, inputs.waves);
        gl.uniform2fv(u.phases, inputs.phases);
        gl.uniform1f(u.meanEnergy, inputs.meanEnergy);
        gl.uniform1f(u.coherence, inputs.coherence);
        gl.uniform1f(u.gain, inputs.gain);
        gl.uniform1f(u.referenceStep, inputs.referenceStep);
        gl.drawArrays(gl.TRIANGLES, 0, 6);
        return !gl.isContextLost();
      },
    };
    return drawsInTime(gl, path) ? path : null;
  } catch {
    return null;
  }
}

// Some web views hide the renderer's name (the window's names a GPU it does
// not have), so the program is also timed: a full set of waves on a
// 512-pixel side, drawn once to warm up and once finished and read back. A
// GPU takes a millisecond or two; a renderer on the processor takes many.
const TRIAL_SIDE = 512;
const TRIAL_MS = 6;

function drawsInTime(gl: WebGL2RenderingContext, path: GardenGpu): boolean {
  const inputs: GardenGpuInputs = {
    count: WAVE_SLOTS, waves: new Float32Array(4 * WAVE_SLOTS), phases: new Float32Array(2 * WAVE_SLOTS),
    meanEnergy: 1, coherence: 0.5, gain: 1, referenceStep: 0.02,
  };
  for (let j = 0; j < WAVE_SLOTS; j++) {
    inputs.waves.set([1, j % 3, 0.5 * j, 4 + 3 * j], 4 * j);
    inputs.phases.set([1, 0], 2 * j);
  }
  const pixel = new Uint8Array(4);
  const finish = (): void => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  if (!path.draw(TRIAL_SIDE, inputs, new Float32Array(4 * TABLE_SAMPLES * WAVE_SLOTS).fill(0.5))) return false;
  finish();
  const t0 = performance.now();
  if (!path.draw(TRIAL_SIDE, inputs, null)) return false;
  finish();
  const ms = performance.now() - t0;
  return ms <= TRIAL_MS;
}
