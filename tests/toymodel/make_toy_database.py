"""Writes the toy model's database: the goods, the value of each one's sales and its price elasticity of demand."""

import sys

from header_array import Dimension, RealArray, Strings, write_file

GOODS = ["food", "cloth"]
VALUES = [100.0, 40.0]
ELASTICITIES = [2.0, 0.5]


def main(path):
    goods = [Dimension("COM", GOODS)]
    write_file(path, [
        Strings("COM", GOODS, long_name="Goods"),
        RealArray("VALS", [len(GOODS)], VALUES, "Value of sales", goods, "V"),
        RealArray("ELAS", [len(GOODS)], ELASTICITIES, "Price elasticity of demand", goods, "ELAS"),
    ])


if __name__ == "__main__":
    main(sys.argv[1])
