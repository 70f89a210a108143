"""The French texts of the language file that the screen tests compare with what the client shows."""

import os


def french(key):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "lang", "fr.lang")
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            if line.startswith(key + " ="):
                return line.split("=", 1)[1].strip()
    raise KeyError(key)
