// The guide's pure logic, for Node tests: <build>/node/guide.mjs.
export { explain, short, signed } from './explorer-model';
export { foldText, queryParts, matches } from './search';
