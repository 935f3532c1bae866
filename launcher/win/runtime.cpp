// Windows edge: runtime
