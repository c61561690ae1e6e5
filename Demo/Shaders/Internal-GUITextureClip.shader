// Immediate-mode GUI textures: the texture times the vertex colour, blended
// over the screen, its alpha cut by the GUI clip texture (which the clip
// texture matrix places over the current clip rectangle).
Shader "Hidden/Internal-GUITextureClip" {
Properties {
    _MainTex ("Texture", 2D) = "white" { }
}

SubShader {
    Tags { "ForceSupported" = "True" }
    Lighting Off
    Blend SrcAlpha OneMinusSrcAlpha
    Cull Off
    ZWrite Off
    ZTest Always
    Fog { Mode Off }
    Pass {
        BindChannels {
            Bind "Vertex", vertex
            Bind "Color", color
            Bind "TexCoord", texcoord
        }
        SetTexture [_MainTex] {
            combine texture * primary
        }
        SetTexture [_GUIClipTexture] {
            Matrix [_GUIClipTextureMatrix]
            combine previous, previous * texture alpha
        }
    }
}
}
