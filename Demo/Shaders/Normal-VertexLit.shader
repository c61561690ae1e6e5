// The built-in vertex-lit shader: per-vertex lighting with a specular
// colour and emission, the base texture modulating the lit colour; under a
// lightmap the second UV set reads the lightmap instead of lights.
Shader "VertexLit" {
Properties {
    _Color ("Main Color", Color) = (1,1,1,1)
    _SpecColor ("Spec Color", Color) = (1,1,1,1)
    _Emission ("Emissive Color", Color) = (0,0,0,0)
    _Shininess ("Shininess", Range (0.01, 1)) = 0.7
    _MainTex ("Base (RGB)", 2D) = "white" { }
}

SubShader {
    LOD 100
    Pass {
        Name "Vertex"
        Tags { "LightMode" = "Vertex" }
        Material {
            Diffuse [_Color]
            Ambient [_Color]
            Shininess [_Shininess]
            Specular [_SpecColor]
            Emission [_Emission]
        }
        Lighting On
        SeparateSpecular On
        SetTexture [_MainTex] {
            constantColor [_Color]
            combine texture * primary, texture * constant
        }
    }

    Pass {
        Name "VertexLM"
        Tags { "LightMode" = "VertexLM" }
        BindChannels {
            Bind "Vertex", vertex
            Bind "normal", normal
            Bind "texcoord1", texcoord0 // the lightmap reads the second UV set
            Bind "texcoord", texcoord1  // the base texture the first
        }
        SetTexture [kestrom_Lightmap] {
            matrix [kestrom_LightmapMatrix]
            constantColor [_Color]
            combine texture * constant
        }
        SetTexture [_MainTex] {
            combine texture * previous, texture * primary
        }
    }
}
}
