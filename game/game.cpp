// The game's own components land here as they are written.
