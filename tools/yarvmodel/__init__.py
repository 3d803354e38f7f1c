"""Reads the description of the Yarv model in model/ (see model/README.md for the format)."""

from .catalogues import Catalogues, Coefficient, ModelSet, Subset, Variable
from .choices import Bound, Choices, FixedElements, FromSetFormula, Place, SetExpression, load_choices
from .complementarities import DEL_COMP, Complementarity, load_complementarities
from .expression_parser import ExpressionParser
from .expressions import (Binary, Comparison, Expression, Function, Negation, Number, Quantifier, Reference, Sum,
                          coefficients_in, free_indices, text_of, walk)
from .loader import MODEL_DIRECTORY, Model, load_model
from .source import DescriptionError, Entry, read_entries
from .statements import (Assertion, Formula, Group, RangeCheck, Read, SetFormula, SetStatement, Statement,
                         SubsetStatement, ZeroDivideDefault)
from .system import Backsolve, Equation, Submatrix, System, Update, load_system
