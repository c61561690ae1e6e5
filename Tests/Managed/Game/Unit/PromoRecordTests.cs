using System;
using System.Text;
using NUnit.Framework;

namespace KestromGame.Tests
{
    // The campaign document read whole or not at all, the addresses the
    // promotion accepts and the picture headers it caches.
    [TestFixture]
    public class PromoRecordTests : GameFakes
    {
        const string Whole =
            "{\"campaign\":\"c7\",\"app\":\"com.other\",\"firstShow\":1,\"repeatEvery\":2," +
            "\"landscape\":\"https://h/l.png\",\"landscapeSize\":1200,\"portrait\":\"https://h/p.png\"," +
            "\"portraitSize\":1300,\"link\":\"https://h/\"}";

        static byte[] Utf8(string text)
        {
            return Encoding.UTF8.GetBytes(text);
        }

        static byte[] Base64Body(string json)
        {
            return Utf8(Convert.ToBase64String(Utf8(json)));
        }

        [Test]
        public void AWholeDocumentFillsEveryFieldInBothForms()
        {
            foreach (PromoRecord record in new[] { PromoRecord.FromDocument(Utf8(Whole)),
                                                   PromoRecord.FromCampaignBody(Base64Body(Whole)) })
            {
                Assert.IsNotNull(record);
                Assert.AreEqual(new object[] { "c7", "com.other", 1, 2, "https://h/l.png", 1200, "https://h/p.png", 1300,
                                               "https://h/" },
                                new object[] { record.campaignId, record.targetAppId, record.firstShow, record.repeatEvery,
                                               record.landscapeImageUrl, record.landscapeImageSize,
                                               record.portraitImageUrl, record.portraitImageSize, record.linkUrl });
            }
        }

        // Each refusal is null with one warning: a partial record must never
        // replace the stored campaign.
        [TestCase("\"firstShow\":1,", "", TestName = "a missing number")]
        [TestCase("\"link\":\"https://h/\"", "\"lin\":\"https://h/\"", TestName = "a missing text")]
        [TestCase("\"campaign\":\"c7\"", "\"campaign\":7", TestName = "a number for a text")]
        [TestCase("\"repeatEvery\":2", "\"repeatEvery\":\"2\"", TestName = "a text for a number")]
        [TestCase("\"repeatEvery\":2", "\"repeatEvery\":null", TestName = "null for a number")]
        [TestCase("\"landscapeSize\":1200", "\"landscapeSize\":2147483648", TestName = "a number past int")]
        [TestCase("\"landscapeSize\":1200", "\"landscapeSize\":-2147483649", TestName = "a number below int")]
        [TestCase("\"landscapeSize\":1200", "\"landscapeSize\":1e400", TestName = "a number past double")]
        [TestCase("\"link\":\"https://h/\"}", "\"link\":\"https://h/\"", TestName = "a partial document")]
        [TestCase("{", "[", TestName = "an array")]
        public void AFaultyDocumentIsRefusedWhole(string part, string replacement)
        {
            string document = Whole.Replace(part, replacement);
            Assert.AreNotEqual(Whole, document);
            Assert.IsNull(PromoRecord.FromDocument(Utf8(document)));
            Assert.AreEqual(1, TakeErrors().Length);
        }

        [Test]
        public void DeepNestingGarbageAndEmptyBodiesAreRefusedWithOneWarning()
        {
            string deep = new string('[', 100) + new string(']', 100);
            byte[][] bodies = {
                Base64Body(deep),
                Utf8("not base64 at all!"),
                new byte[] { 0xff, 0xfe, 0x00, 0x41 },
                new byte[0],
                Base64Body("{\"campaign\":\"c7\"}"),
            };
            foreach (byte[] body in bodies)
            {
                Assert.IsNull(PromoRecord.FromCampaignBody(body));
                Assert.AreEqual(1, TakeErrors().Length, Encoding.UTF8.GetString(body));
            }
        }

        [Test]
        public void NumbersRoundToTheNearestIntegerHalvesToEven()
        {
            PromoRecord record = PromoRecord.FromDocument(Utf8(Whole.Replace("\"firstShow\":1", "\"firstShow\":2.5")));
            Assert.AreEqual(2, record.firstShow);
        }

        [TestCase("https://promo.example/c", true)]
        [TestCase("HTTPS://promo.example/c", true)]
        [TestCase("http://promo.example/c", false)]
        [TestCase("javascript:alert(1)", false)]
        [TestCase("file:///etc/passwd", false)]
        [TestCase("https:///nohost", false)]
        [TestCase("//promo.example/c", false)]
        [TestCase("", false)]
        [TestCase(null, false)]
        public void OnlyAbsoluteHttpsAddressesAreAccepted(string address, bool accepted)
        {
            Assert.AreEqual(accepted, PromoChecks.IsSecureAddress(address));
        }

        static byte[] Png(int width, int height)
        {
            byte[] bytes = new byte[33];
            byte[] start = { 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, (byte)'I', (byte)'H',
                             (byte)'D', (byte)'R' };
            start.CopyTo(bytes, 0);
            BigEndian(bytes, 16, width, 4);
            BigEndian(bytes, 20, height, 4);
            return bytes;
        }

        // A start marker, an application segment, then a baseline frame header.
        static byte[] Jpeg(int width, int height, byte frame = 0xc0)
        {
            byte[] bytes = { 0xff, 0xd8, 0xff, 0xe0, 0, 4, 1, 2, 0xff, frame, 0, 11, 8, 0, 0, 0, 0, 3 };
            BigEndian(bytes, 13, height, 2);
            BigEndian(bytes, 15, width, 2);
            return bytes;
        }

        static void BigEndian(byte[] bytes, int at, int value, int count)
        {
            for (int i = count - 1; i >= 0; --i, value >>= 8)
                bytes[at + i] = (byte)value;
        }

        [Test]
        public void PicturesArePngOrJpegWithSidesUpTo2048()
        {
            Assert.IsNull(PromoChecks.PictureProblem(Png(2048, 1)));
            Assert.IsNull(PromoChecks.PictureProblem(Png(960, 640)));
            Assert.IsNull(PromoChecks.PictureProblem(Jpeg(640, 960)));
            Assert.IsNull(PromoChecks.PictureProblem(Jpeg(2048, 2048, 0xc2)));
            byte[][] refused = {
                Png(4096, 16), Png(16, 2049), Png(0, 16), Png(-1, 16), Jpeg(4096, 8), Jpeg(0, 8),
                Utf8("GIF89a and the rest of it"), new byte[0], null, Png(16, 16).Take(20),
                Jpeg(16, 16, 0xc4), Jpeg(16, 16).Take(14),
            };
            for (int i = 0; i < refused.Length; ++i)
                Assert.IsNotNull(PromoChecks.PictureProblem(refused[i]), "case " + i);
        }
    }

    static class ByteArrayExtensions
    {
        public static byte[] Take(this byte[] bytes, int count)
        {
            byte[] taken = new byte[count];
            Array.Copy(bytes, taken, count);
            return taken;
        }
    }
}
