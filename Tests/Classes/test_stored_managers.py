"""write_source writes what json.dump would, byte for byte: the generated
levels' bundles must not change with the way their sources are encoded."""
import io
import json
import os
import shutil
import tempfile
import unittest

import stored_managers


class WriteSource(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="stored-sources-")
        self.addCleanup(shutil.rmtree, self.folder)

    def written(self, objects, separators):
        stored_managers.write_source(self.folder, "level.json", "mainData", objects, separators)
        with open(os.path.join(self.folder, "level.json")) as source:
            return source.read()

    def test_matches_json_dump_across_batches_and_separators(self):
        batch = stored_managers._OBJECTS_PER_BATCH
        made = [{"name": "G%d" % index, "class": "GameObject",
                 "fields": {"m_Name": "\u00e9t\u00e9 %d" % index, "m_IsActive": index % 2 == 0, "m_Scale": index / 3.0,
                            "m_Father": None, "m_Children": ["T%d" % index]}} for index in range(2 * batch + 1)]
        for count in (0, 1, batch - 1, batch, batch + 1, 2 * batch + 1):
            for separators in (None, (",", ":")):
                with self.subTest(count=count, separators=separators):
                    expected = io.StringIO()
                    json.dump({"output": "mainData", "objects": made[:count]}, expected, separators=separators)
                    self.assertEqual(expected.getvalue(), self.written(made[:count], separators))


if __name__ == "__main__":
    unittest.main()
