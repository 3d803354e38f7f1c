"""Writes the toy model's database. At world prices of 1 and no rent, values and quantities agree; the quota on
food is 10 per cent above its imports, that on cloth far above."""

import sys
from pathlib import Path

from header_array import Dimension, RealArray, Strings, write_file

GOODS = ["food", "cloth"]
VALUES = [100.0, 40.0]
ELASTICITIES = [2.0, 0.5]
QUOTAS = [110.0, 1000.0]


def main(directory):
    goods = [Dimension("COM", GOODS)]
    size = [len(GOODS)]
    write_file(Path(directory, "data.har"), [
        RealArray("VALS", size, VALUES, "Value of sales at domestic prices", goods, "V"),
        RealArray("QUAN", size, VALUES, "Quantities", goods, "XM_L"),
        RealArray("CEXP", size, [0.0] * len(GOODS), "Minus the rent per unit of the world price", goods, "EXPV"),
    ])
    write_file(Path(directory, "parameters.har"), [
        Strings("COM", GOODS, long_name="Goods"),
        RealArray("ELAS", size, ELASTICITIES, "Price elasticity of demand", goods, "ELAS"),
        RealArray("QUOT", size, QUOTAS, "Import quota", goods, "QUOTA"),
    ])


if __name__ == "__main__":
    main(sys.argv[1])
