// Every view of the lab, in registration order (the order matters only for
// the last-resort fallback when the default view is missing). The view menu,
// the catalogue and the registry are generated from this list: adding a view
// is one file and one line here.

import type { ViewModule } from './contract';
import { chladniModule } from './wave/chladni';
import { waterModule } from './wave/water';
import { turingModule } from './wave/turing';
import { harmonographModule } from './math/harmonograph';
import { phyllotaxisModule } from './math/phyllotaxis';
import { roseModule } from './math/rose';
import { resonanceModule } from './wave/garden';
import { spectrumModule } from './measure/spectrum';
import { terrainModule } from './measure/terrain';
import { interferenceModule } from './measure/interference';
import { fourierModule } from './measure/fourier';

export const VIEW_MODULES: readonly ViewModule[] = [
  chladniModule,
  waterModule,
  turingModule,
  harmonographModule,
  phyllotaxisModule,
  roseModule,
  resonanceModule,
  spectrumModule,
  terrainModule,
  interferenceModule,
  fourierModule,
];
