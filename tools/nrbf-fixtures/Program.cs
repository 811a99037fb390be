// Writes the binary formatter bytes of string-keyed BallData dictionaries, built
// by known sequences of adds and removes, as fixtures for the C++ serializer.
// Build and run (mono-mcs, not needed by the build or the tests):
//   mcs -out:Assembly-CSharp.exe Program.cs && mono Assembly-CSharp.exe ../../tests/fixtures/nrbf
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

[Serializable]
public class BallData
{
    public float posX;
    public float posY;
    public float posZ;
    public float rotX;
    public float rotY;
    public float rotZ;
    public float rotW;
    public string id;
    public int ballType;
    public int size;
}

public static class Program
{
    // The C++ tests rebuild the same records from the same formulas.
    static BallData Ball(int n)
    {
        var b = new BallData();
        b.posX = n * 0.25f - 3.0f;
        b.posY = 1.5f + n;
        b.posZ = -n * 0.125f;
        b.rotX = 0.0f;
        b.rotY = 0.5f;
        b.rotZ = -0.5f;
        b.rotW = 1.0f / (n + 1);
        // A fresh string instance, as a new GUID's text would be.
        b.id = new Guid(n, (short)(n * 7), (short)(n * 13), 1, 2, 3, 4, 5, 6, 7, (byte)n).ToString();
        b.ballType = n % 5;
        b.size = 0;
        return b;
    }

    static void Add(Dictionary<string, BallData> d, int n)
    {
        var b = Ball(n);
        d.Add(b.id, b);
    }

    static void Remove(Dictionary<string, BallData> d, int n)
    {
        if (!d.Remove(Ball(n).id))
            throw new Exception("missing " + n);
    }

    static void Write(string dir, string name, Dictionary<string, BallData> d)
    {
        using (var ms = new MemoryStream())
        {
            new BinaryFormatter().Serialize(ms, d);
            File.WriteAllBytes(Path.Combine(dir, name + ".bin"), ms.ToArray());
        }
    }

    public static void Main(string[] args)
    {
        string dir = args.Length > 0 ? args[0] : ".";

        Write(dir, "empty", new Dictionary<string, BallData>());

        var one = new Dictionary<string, BallData>();
        Add(one, 1);
        Write(dir, "one", one);

        // Removes leave free entries that later adds take, last freed first.
        var churn = new Dictionary<string, BallData>();
        for (int n = 0; n < 6; n++) Add(churn, n);
        Remove(churn, 1);
        Remove(churn, 3);
        Add(churn, 10);
        Add(churn, 11);
        Add(churn, 12);
        Remove(churn, 0);
        // A changed record put back under its key, which keeps the key's string.
        var replaced = Ball(4);
        replaced.ballType = 9;
        foreach (var k in churn.Keys)
            if (k == replaced.id)
                replaced.id = k;
        churn[replaced.id] = replaced;
        Write(dir, "churn", churn);

        var cleared = new Dictionary<string, BallData>();
        for (int n = 0; n < 4; n++) Add(cleared, n);
        cleared.Clear();
        Write(dir, "cleared", cleared);

        // A record whose id is not its key, one without id, and a null value.
        var odd = new Dictionary<string, BallData>();
        var other = Ball(2);
        odd.Add("key-" + 2, other);
        var noId = Ball(3);
        noId.id = null;
        odd.Add("key-" + 3, noId);
        odd.Add("key-" + 4, null);
        Write(dir, "odd", odd);

        var big = new Dictionary<string, BallData>();
        for (int n = 0; n < 500; n++) Add(big, n);
        Write(dir, "big", big);
    }
}
