"""Balanced synthetic databases for the model."""

from .files import write_database
from .world import SIZES, World
