// Windows edge: system
