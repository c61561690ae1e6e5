"""The game's catalogue as its tables (Managed/Game/Tables/GameTables.cs)
write it: the names and prices the shop's screens show come from there, so
a button says what the game sells.

records(fail) reads the factories' calls in order: {"ItemsA": [...],
"ItemsB": [...], "ItemsC": [...], "Upgrades": [...], "CoinPacks": [...],
"Offers": [...]}, each record a dict of its fields by the factory's
parameter names (texts with their constants resolved, numbers as numbers);
select_texts(fail) the text selectors' pairs by name ("Reward": (first,
second), ...)."""

import json
import os
import re

import game_scripts

TABLES = os.path.join(game_scripts.GAME_SCRIPTS, "Tables", "GameTables.cs")
TEXT_CONSTANT = re.compile(r'const\s+string\s+(\w+)\s*=\s*"((?:[^"\\]|\\.)*)"\s*;')
CALL = re.compile(r'\b(MakeItem[ABC]|MakeUpgrade|MakeCoinPack|MakeOffer)\s*\(([^;]*?)\)\s*[,;]', re.DOTALL)
TEXT = r'"((?:[^"\\]|\\.)*)"'
SELECTOR = re.compile(r'\bSelectText(\w+)\s*\(\s*bool\s+first\s*\)\s*\{\s*return\s+first\s*\?\s*' + TEXT +
                      r'\s*:\s*' + TEXT + r'\s*;')
ARGUMENT = re.compile(r'\s*("(?:[^"\\]|\\.)*"|[\w.]+f?)\s*(?:,|$)')
FIELDS = {
    "MakeItemA": ("index", "text1", "text2", "text3", "text4", "price"),
    "MakeItemB": ("index", "text1", "text2", "text3", "text4", "price"),
    "MakeItemC": ("index", "text1", "text2", "text3", "text4", "price"),
    "MakeUpgrade": ("group", "level", "text1", "text2", "text3", "text4", "price", "value"),
    "MakeCoinPack": ("index", "text1", "text2", "text3", "text4", "text5", "amount"),
    "MakeOffer": ("text1", "text2", "text3", "text4"),
}
TABLE_OF = {"MakeItemA": "ItemsA", "MakeItemB": "ItemsB", "MakeItemC": "ItemsC", "MakeUpgrade": "Upgrades",
            "MakeCoinPack": "CoinPacks", "MakeOffer": "Offers"}


def value_of(token, constants, where, fail):
    if token.startswith('"'):
        return token[1:-1]
    if token in constants:
        return constants[token]
    try:
        return float(token.rstrip("f")) if "." in token else int(token)
    except ValueError:
        fail(where, "\"%s\" is no text constant or number" % token)


def tables_text(fail):
    try:
        with open(TABLES, encoding="utf-8") as source:
            return source.read()
    except OSError as error:
        fail(TABLES, "cannot be read (%s)" % error.strerror)


def records(fail):
    text = tables_text(fail)
    constants = dict(TEXT_CONSTANT.findall(text))
    found = {table: [] for table in TABLE_OF.values()}
    # Only the tables' entries: the factories' own definitions follow them.
    entries = text[:text.find("public static ActorSetting MakeActorSetting(")]
    for factory, arguments in CALL.findall(entries):
        tokens = ARGUMENT.findall(arguments)
        names = FIELDS[factory]
        if len(tokens) != len(names):
            fail(TABLES, "%s(%s) has not the %d arguments of its record" % (factory, arguments, len(names)))
        found[TABLE_OF[factory]].append(
            {name: value_of(token, constants, TABLES, fail) for name, token in zip(names, tokens)})
    for table, made in found.items():
        if not made:
            fail(TABLES, "has no %s entries" % table)
    return found


def select_texts(fail):
    """The text selectors' two texts by the selector's name, escapes read."""
    pairs = {name: (json.loads('"%s"' % first), json.loads('"%s"' % second))
             for name, first, second in SELECTOR.findall(tables_text(fail))}
    if not pairs:
        fail(TABLES, "has no text selectors")
    return pairs


def upgrade_groups(fail):
    """The five upgrade groups by their number, each with its name (the level-1 record's first text)."""
    return {record["group"]: record["text1"] for record in records(fail)["Upgrades"] if record["level"] == 1}
