"""A statement as the token records from which the Arithmetic error report writes it out again."""

from yarvmodel import Formula, Function, Negation, Number, Reference, Sum
from yarvmodel.expressions import needs_brackets

from .description import quantifiers_and_trees

_OPERATORS = {"+": "R+", "-": "R-", "*": "*", "/": "/", "=": "EQ", "<>": "NE", ">": "GT"}


def integer_token(tag, value):
    digits = str(value)
    if len(digits) > 6:
        raise ValueError(f"{value} does not fit a token")
    return [tag + digits] if len(digits) <= 3 else [f"{tag}{digits[:2]}*", digits[2:]]


def character_token(tag, characters):
    return [("*" if start else tag) + characters[start : start + 3] for start in range(0, len(characters), 3)]


def operator(word):
    """Only three letters are stored; the tag X tells the reader to look up the rest."""
    return [("X" if len(word) > 3 else "O") + word[:3]]


def stored_form(statement, index_names):
    """The four-character records of a formula, an assertion or a set formula."""
    return _Tokens(index_names).statement(statement)


class _Tokens:
    def __init__(self, index_names):
        self.index_names = index_names

    def statement(self, statement):
        quantifiers, trees = quantifiers_and_trees(statement)
        tokens = operator("BFM")
        for quantifier in quantifiers:
            tokens += self.group("ALL", quantifier)
        if isinstance(statement, Formula):
            if statement.condition:
                tokens += operator("BCOND") + self.expression(statement.condition) + operator("ECOND")
            tokens += self.expression(statement.target)
        else:
            # There is no coefficient on the left: minus the number of its arguments stands in its place.
            tokens += integer_token("C", -len(quantifiers)) + self.indices(each.index for each in quantifiers)
        tokens += operator(":=") + self.expression(trees[-1])
        return tokens + operator("EALL") * len(quantifiers) + operator("EFM")

    def indices(self, names):
        return [token for name in names for token in integer_token("I", self.index_names.index(name) + 1)]

    def group(self, word, quantifier):
        return operator(word) + self.indices([quantifier.index]) + integer_token("S", quantifier.set.number)

    def expression(self, node):
        match node:
            case Number():
                return character_token("R", node.text)
            case Reference():
                return integer_token("C", node.coefficient.number) + self.indices(node.indices)
            case Negation():
                return operator("RN") + self.operand(node, node.operand)
            case Function():
                # A call: the function's name, then its argument between BFARG and EFARG, all within brackets.
                return (character_token("f", node.name.upper()) + operator("(") + operator("BFARG")
                        + self.expression(node.operand) + operator("EFARG") + operator(")"))
            case Sum():
                return self.group("RSUM", node.over) + self.expression(node.body) + operator("ESUM")
        left, right = self.operand(node, node.left), self.operand(node, node.right, on_the_right=True)
        return left + operator(_OPERATORS[node.operator]) + right

    def operand(self, parent, node, on_the_right=False):
        tokens = self.expression(node)
        return operator("(") + tokens + operator(")") if needs_brackets(parent, node, on_the_right) else tokens
