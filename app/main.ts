// The page's entry point. Start-up wiring grows here as the lab's
// subsystems land.
export {};
