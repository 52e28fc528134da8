// Everything Node tests and benchmarks import from <build>/node/core.mjs.
// Each subsystem's facade adds one export line here.
export {};
export * from './core';
export * from './view_helpers';
export * from './track';
export * from './garden';
export * from './vibe';
export * from './math';
export * from './spectrum';
export * from './interference';
export * from './live';
export * from './overlays';
export * from './chladni';
export * from './water';
export * from './turing';
export * from './track_text';
export * from './flash';
export * from './ink';
export * from './compare';
