// The guide's interactive pieces (glossary search, two-note explorer) attach
// here.
export {};
