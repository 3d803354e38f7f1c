"""Writers of the Auxiliary Statement and Table files, from the model description."""

from .description import Description
from .statement_file import statement_file_records
from .table_file import table_file_headers
