"""Files the content modules make once per recipe, in a cache folder shared
by builds running side by side: each is written aside and renamed into
place, so a reader never sees half of one."""

import contextlib
import hashlib
import os
import tempfile


def cache_folder(variable, name, recipe_text):
    """The recipe's folder under $variable, or under the system's temporary folder."""
    digest = hashlib.sha256(recipe_text.encode("utf-8")).hexdigest()[:16]
    root = os.environ.get(variable) or os.path.join(tempfile.gettempdir(), name)
    return os.path.join(root, digest)


@contextlib.contextmanager
def written_aside(path):
    """A scratch path beside path: what the block writes there is renamed onto
    path when the block ends without an error, and removed otherwise."""
    name, suffix = os.path.splitext(os.path.basename(path))
    handle, scratch = tempfile.mkstemp(prefix="." + name + "-", suffix=suffix, dir=os.path.dirname(path))
    os.close(handle)
    try:
        yield scratch
        os.replace(scratch, path)
    finally:
        if os.path.exists(scratch):
            os.remove(scratch)


def write_text_once(path, text):
    if os.path.isfile(path):
        return
    with written_aside(path) as scratch:
        with open(scratch, "w", encoding="utf-8", newline="\n") as out:
            out.write(text)


def image_module(path, fail):
    """PIL's Image and ImageDraw, or the content's failure naming the file that needed them."""
    try:
        from PIL import Image, ImageDraw
    except ImportError as error:
        fail(path, "cannot be painted: python3-pil is missing (%s)" % error)
    return Image, ImageDraw


def save_png(image, path):
    with written_aside(path) as scratch:
        image.save(scratch, format="PNG", optimize=False)
