// Windows edge: entry
