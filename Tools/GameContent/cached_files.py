"""Files the content modules make once per recipe, in a cache folder shared
by builds running side by side: each is written aside and renamed into
place, so a reader never sees half of one."""

import hashlib
import os
import tempfile


def cache_folder(variable, name, recipe_text):
    """The recipe's folder under $variable, or under the system's temporary folder."""
    digest = hashlib.sha256(recipe_text.encode("utf-8")).hexdigest()[:16]
    root = os.environ.get(variable) or os.path.join(tempfile.gettempdir(), name)
    return os.path.join(root, digest)


def write_text_once(path, text):
    if os.path.isfile(path):
        return
    handle, scratch = tempfile.mkstemp(prefix=".text-", suffix=os.path.splitext(path)[1], dir=os.path.dirname(path))
    with os.fdopen(handle, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    os.replace(scratch, path)
