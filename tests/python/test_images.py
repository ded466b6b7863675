"""Image files checked against Pillow: pictures Pillow writes are read by the project with the
same size, channels, orientation and pixels, and pictures the project writes are read by
Pillow the same way. The 2D grid's float files are checked against numpy.

The project's side is the image_convert program (SIGMESH_IMAGE_CONVERT), which reads a file
and writes it in the format of the output name. Its RAW files carry the pixels between the
two sides: a header of four int32 (54321, width, height, channels), then one plane of
float32 values byte / 255 per channel, the bottom row first.
"""

import os
import struct
import unittest

import numpy as np
from PIL import Image
from support import ScratchTest, run

CONVERT = os.environ.get("SIGMESH_IMAGE_CONVERT")


def read_raw(path):
    """The pixels of a RAW file as an array of rows from the top down, uint8 (h, w, c)."""
    with open(path, "rb") as f:
        data = f.read()
    magic, width, height, channels = struct.unpack("<4i", data[:16])
    assert magic == 54321
    planes = np.frombuffer(data[16:], dtype="<f4").reshape(channels, height, width)
    pixels = np.rint(planes * 255).astype(np.uint8).transpose(1, 2, 0)
    return pixels[::-1]


def write_raw(path, pixels):
    """Writes rows from the top down, uint8 (h, w, c), as a RAW file."""
    height, width, channels = pixels.shape
    planes = (pixels[::-1].transpose(2, 0, 1) / np.float64(255)).astype("<f4")
    with open(path, "wb") as f:
        f.write(struct.pack("<4i", 54321, width, height, channels))
        f.write(planes.tobytes())


def pattern(height, width, channels, seed):
    return np.random.default_rng(seed).integers(0, 256, (height, width, channels), dtype=np.uint8)


def smooth(height, width):
    """A picture without sharp edges, whose JPEG loss stays small; red at the top."""
    y, x = np.mgrid[0:height, 0:width]
    red = 255 - y * 255 // (height - 1)
    green = 60 + x * 120 // (width - 1)
    blue = y * 255 // (height - 1)
    return np.stack([red, green, blue], axis=2).astype(np.uint8)


@unittest.skipUnless(CONVERT, "needs the image_convert program")
class ConvertTest(ScratchTest):
    """Scratch files and the converter; the tests are in the subclasses."""

    def convert(self, source, target, binary=False, grid=False):
        args = [CONVERT] + (["-binary"] if binary else []) + (["-grid"] if grid else [])
        args += [source, target]
        result = run(args)
        self.assertEqual(result.returncode, 0, result.stderr)

    def read_by_project(self, path):
        raw = self.path("read.raw")
        self.convert(path, raw)
        return read_raw(raw)

    def write_by_project(self, pixels, name, binary=False):
        raw = self.path("source.raw")
        write_raw(raw, pixels)
        target = self.path(name)
        self.convert(raw, target, binary)
        return target

    def assert_close(self, a, b, worst, mean):
        difference = np.abs(a.astype(int) - b.astype(int))
        self.assertLessEqual(difference.max(), worst)
        self.assertLessEqual(difference.mean(), mean)


class PillowTest(ConvertTest):
    def test_pillow_files_read_by_the_project(self):
        cases = [
            ("bmp 24-bit", "RGB", 3, "a.bmp", {}),
            ("bmp 32-bit", "RGBA", 4, "a.bmp", {}),
            ("ppm binary", "RGB", 3, "a.ppm", {}),
        ]
        for name, mode, channels, filename, options in cases:
            with self.subTest(name):
                # An odd width needs row padding in BMP files.
                pixels = pattern(4, 7, channels, seed=len(name))
                Image.fromarray(pixels, mode).save(self.path(filename), **options)
                if filename.endswith(".bmp"):
                    with open(self.path(filename), "rb") as f:
                        self.assertEqual(f.read(30)[28], 8 * channels)
                ours = self.read_by_project(self.path(filename))
                self.assertEqual(ours.shape, pixels.shape)
                np.testing.assert_array_equal(ours, pixels)

    def test_ascii_ppm_read_by_both(self):
        # Pillow writes no ASCII PPM; it reads this one, and both must see the same pixels.
        pixels = pattern(3, 5, 3, seed=7)
        text = "P3\n# made by the test\n5 3\n255\n" + "\n".join(
            " ".join(str(v) for v in row.flatten()) for row in pixels) + "\n"
        with open(self.path("a.ppm"), "w") as f:
            f.write(text)
        np.testing.assert_array_equal(np.array(Image.open(self.path("a.ppm"))), pixels)
        np.testing.assert_array_equal(self.read_by_project(self.path("a.ppm")), pixels)

    def test_every_depth_of_ppm_read_as_pillow_reads_it(self):
        # Two bytes per sample, most significant first, above a maximum of 255. Both readers
        # scale to [0, 1]: the project to bytes value * 255 // maximum, Pillow to its own 8- or
        # 16-bit range with rounding, so they agree within one step of a byte.
        for magic, channels in (("P2", 1), ("P3", 3), ("P5", 1), ("P6", 3)):
            for maximum in (200, 255, 256, 1000, 65535):
                with self.subTest(magic=magic, maximum=maximum):
                    values = np.random.default_rng(maximum).integers(
                        0, maximum + 1, (4, 5, channels))
                    values[0, 0, 0], values[-1, -1, -1] = 0, maximum
                    head = b"%s\n# depth %d\n5 4\n%d\n" % (magic.encode(), maximum, maximum)
                    if magic in ("P5", "P6"):
                        body = values.astype(">u2" if maximum > 255 else "u1").tobytes()
                    else:
                        body = "\n".join(" ".join(map(str, row.flatten())) for row in values)
                        body = body.encode() + b"\n"
                    path = self.path("depth.ppm")
                    with open(path, "wb") as f:
                        f.write(head + body)
                    ours = self.read_by_project(path)
                    np.testing.assert_array_equal(ours, values * 255 // maximum)
                    image = Image.open(path)
                    theirs = np.array(image).reshape(values.shape).astype(np.float64)
                    theirs /= 65535 if image.mode == "I" else 255
                    np.testing.assert_allclose(ours / 255, theirs, atol=1 / 255 + 1e-9)
                    self.assertEqual(ours[0, 0, 0], 0)
                    self.assertEqual(ours[-1, -1, -1], 255)

    def test_pillow_jpeg_read_by_the_project(self):
        for mode in ("RGB", "L"):
            with self.subTest(mode):
                pixels = smooth(24, 32)
                if mode == "L":
                    pixels = pixels[:, :, 1:2]
                image = Image.fromarray(pixels[:, :, 0] if mode == "L" else pixels, mode)
                image.save(self.path("a.jpg"), quality=90)
                ours = self.read_by_project(self.path("a.jpg"))
                self.assertEqual(ours.shape, pixels.shape)
                decoded = np.array(Image.open(self.path("a.jpg")))
                if mode == "L":
                    decoded = decoded[:, :, None]
                # The same file decoded by both; and both close to the picture.
                self.assert_close(ours, decoded, worst=2, mean=0.5)
                self.assert_close(ours, pixels, worst=24, mean=3)

    def test_project_files_read_by_pillow(self):
        cases = [
            ("bmp", "b.bmp", False, "RGB"),
            ("ppm ascii", "b.ppm", False, "RGB"),
            ("ppm binary", "b.ppm", True, "RGB"),
        ]
        for name, filename, binary, mode in cases:
            with self.subTest(name):
                pixels = pattern(5, 7, 3, seed=11)
                target = self.write_by_project(pixels, filename, binary)
                image = Image.open(target)
                self.assertEqual(image.mode, mode)
                self.assertEqual(image.size, (7, 5))
                np.testing.assert_array_equal(np.array(image), pixels)

    def test_project_jpeg_read_by_pillow(self):
        for channels, mode in ((3, "RGB"), (1, "L")):
            with self.subTest(mode):
                pixels = smooth(24, 32)[:, :, :channels]
                image = Image.open(self.write_by_project(pixels, "b.jpg"))
                self.assertEqual(image.mode, mode)
                self.assertEqual(image.size, (32, 24))
                decoded = np.array(image).reshape(pixels.shape)
                self.assert_close(decoded, pixels, worst=24, mean=3)

    def test_grey_images_written_in_three_channels(self):
        # A one-channel picture is written as grey in all three channels of a BMP file.
        pixels = pattern(3, 6, 1, seed=3)
        image = Image.open(self.write_by_project(pixels, "grey.bmp"))
        self.assertEqual(image.mode, "RGB")
        np.testing.assert_array_equal(np.array(image), np.repeat(pixels, 3, axis=2))


def write_pfm(path, rows, byte_order="<"):
    """A grey PFM file of rows (bottom row first), in the byte order the scale's sign gives."""
    height, width = rows.shape
    scale = b"-1.0" if byte_order == "<" else b"1.0"
    with open(path, "wb") as f:
        f.write(b"Pf\n%d %d\n%s\n" % (width, height, scale))
        f.write(rows.astype(byte_order + "f4").tobytes())


def read_pfm(path):
    with open(path, "rb") as f:
        assert f.readline() == b"Pf\n"
        width, height = map(int, f.readline().split())
        scale = float(f.readline())
        order = "<" if scale < 0 else ">"
        return np.frombuffer(f.read(), dtype=order + "f4").reshape(height, width)


class GridFileTest(ConvertTest):
    def test_pfm_files_of_both_byte_orders(self):
        rows = np.random.default_rng(5).normal(size=(3, 4)).astype(np.float32)
        rows[1, 2] = -321
        for order in ("<", ">"):
            with self.subTest(order):
                write_pfm(self.path("a.pfm"), rows, order)
                self.convert(self.path("a.pfm"), self.path("b.pfm"), grid=True)
                np.testing.assert_array_equal(read_pfm(self.path("b.pfm")), rows)

    def test_grd_file_written_by_numpy(self):
        values = np.arange(12, dtype="<f8").reshape(3, 4) / 8 - 1
        matrix = np.array([2, 0, 1, 0, 2, -1, 0, 0, 1], dtype="<f8")
        with open(self.path("a.grd"), "wb") as f:
            f.write(struct.pack("<2i", 4, 3) + matrix.tobytes() + values.tobytes())
        self.convert(self.path("a.grd"), self.path("b.grd"), grid=True)
        with open(self.path("b.grd"), "rb") as f:
            data = f.read()
        self.assertEqual(struct.unpack("<2i", data[:8]), (4, 3))
        np.testing.assert_array_equal(np.frombuffer(data[8:80], dtype="<f8"), matrix)
        np.testing.assert_array_equal(np.frombuffer(data[80:], dtype="<f8").reshape(3, 4), values)
        self.convert(self.path("a.grd"), self.path("c.pfm"), grid=True)
        np.testing.assert_array_equal(read_pfm(self.path("c.pfm")), values.astype(np.float32))


if __name__ == "__main__":
    unittest.main()
