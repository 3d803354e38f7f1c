"""The regions, goods and endowments of a synthetic database, and the standard sizes."""

from dataclasses import dataclass

CAPITAL = "capital"  # the model's one-element set CAPITAL names this endowment
_ENDOWMENTS = ("land", "labour", CAPITAL, "skills", "resources")
_SLUGGISH = ("land", "resources")


@dataclass(frozen=True)
class World:
    regions: tuple[str, ...]
    goods: tuple[str, ...]
    margin_goods: tuple[str, ...]
    endowments: tuple[str, ...]
    capital_goods: tuple[str, ...] = ("new_capital",)

    @classmethod
    def of_size(cls, regions, goods, margin_goods, endowments):
        if regions < 1 or not 1 <= margin_goods < goods or not 3 <= endowments <= len(_ENDOWMENTS):
            raise ValueError(f"need a region, a margin good, another good and 3 to {len(_ENDOWMENTS)} endowments")
        margins = _numbered("transport", margin_goods)
        others = _numbered("good", goods - margin_goods)
        # Margin goods stand in the middle, so that no subset mapping of the goods is the identity.
        middle = (len(others) + 1) // 2
        all_goods = others[:middle] + margins + others[middle:]
        return cls(_numbered("region", regions), all_goods, margins, _ENDOWMENTS[:endowments])

    @property
    def sectors(self):
        return self.goods + self.capital_goods

    @property
    def sluggish_endowments(self):
        return tuple(name for name in self.endowments if name in _SLUGGISH)

    @property
    def sets(self):
        """The elements of the model's sets over which data range."""
        return {
            "REGIONS": self.regions,
            "GOODS": self.goods,
            "MARGINS": self.margin_goods,
            "INVGOODS": self.capital_goods,
            "ENDOWMENTS": self.endowments,
            "PRODUCERS": self.sectors,
        }


def _numbered(stem, count):
    return tuple(f"{stem}{number}" for number in range(1, count + 1))


SIZES = {
    "tiny": World.of_size(regions=2, goods=3, margin_goods=1, endowments=3),
    "small": World.of_size(regions=3, goods=4, margin_goods=2, endowments=3),
    "medium": World.of_size(regions=10, goods=10, margin_goods=2, endowments=5),
    "large": World.of_size(regions=40, goods=40, margin_goods=3, endowments=5),
}
