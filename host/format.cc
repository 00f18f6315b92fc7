// Placeholder; implementation in progress.
