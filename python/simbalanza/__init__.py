"""simbalanza-cli, a weighing scale on a serial line, for a host's tests: the
Scale class, and pytest's fixtures `scale` and `scale_factory` (plugin.py)."""

from .scale import ProgramNotFound, Scale, ScaleError, find_program, ready_fields

__all__ = ["ProgramNotFound", "Scale", "ScaleError", "find_program", "ready_fields"]
